// Makes the workbook fuzz target's seeds of odd and hostile packages, one behaviour each (the
// rows of tests/ledger/formats/xlsx/odd_packages_test.cpp), in fuzz/seeds/workbook/:
//
//   cmake --build --preset fuzz --target workbook_fuzz_seeds
//   build/fuzz/fuzz/workbook_fuzz_seeds fuzz/seeds/workbook
//
// Where the behaviour is in the XML, the seed is the parts as text (fuzz/workbook_parts.h), so
// that the fuzzer's mutations reach the XML; where it is in the container, the seed is a package.
// A bound (millions of shared strings, a tag of megabytes) is a small instance of the same shape:
// the fuzzer runs every input many times. With --packages, every seed is written as a package
// (.xlsx), to run the program itself over them.

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/workbook_parts.h"
#include "tests/ledger/formats/xlsx/zip_fixture.h"

namespace {

using quorvane::fuzzing::kPartSeparator;
using quorvane::fuzzing::PartsAsEntries;
using quorvane::testing::FixtureEntry;
using quorvane::testing::MakeZip;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// `text` with its first `from` replaced by `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

std::string Inline(const std::string& reference, const std::string& text) {
  return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string Number(const std::string& reference, const std::string& value) {
  return "<c r=\"" + reference + "\"><v>" + value + "</v></c>";
}

std::string Column(int column) {  // 0 is A
  std::string name;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

// The ledger's header in row `row` from column A, then `extra` columns; `end` goes before
// </row>.
std::string HeaderRow(int row, const std::vector<std::string>& extra = {},
                      const std::string& end = "") {
  std::vector<std::string> names = {"平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量"};
  names.insert(names.end(), extra.begin(), extra.end());
  std::string xml = "<row r=\"" + std::to_string(row) + "\">";
  for (std::size_t i = 0; i < names.size(); ++i) {
    xml += Inline(Column(static_cast<int>(i)) + std::to_string(row), names[i]);
  }
  return xml + end + "</row>";
}

// A sale under 正规·商超·S1-S3·新客户 in row `row`, columns A-F (`price` as a number cell, or
// the whole cell E when `priceCell` is given), then `more` cells.
std::string Sale(int row, const std::string& price = "10", const std::string& more = "",
                 const std::string& priceCell = "", const std::string& level = "S1") {
  const std::string n = std::to_string(row);
  return "<row r=\"" + n + "\">" + Inline("A" + n, "正规") + Inline("B" + n, "商超") +
         Inline("C" + n, level) + Inline("D" + n, "新客户") +
         (priceCell.empty() ? Number("E" + n, price) : priceCell) + Number("F" + n, "100") + more +
         "</row>";
}

std::string SheetXml(const std::string& rows, const std::string& dimension,
                     const std::string& tail = "") {
  std::string xml =
      kDeclaration + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationships + "\">";
  if (!dimension.empty()) {
    xml += "<dimension ref=\"" + dimension + "\"/>";
  }
  return xml + "<sheetData>" + rows + "</sheetData>" + tail + "</worksheet>";
}

std::string SharedStrings(const std::vector<std::string>& items = {}) {
  std::string xml = "<sst xmlns=\"" + kMain + "\">";
  for (const std::string& item : items) {
    xml += "<si>" + item + "</si>";
  }
  return xml + "</sst>";
}

// The workbook part with `sheets` (the <sheet> elements) and `more` after them.
std::string WorkbookPart(const std::string& sheets, const std::string& more = "") {
  return kDeclaration + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationships +
         "\"><sheets>" + sheets + "</sheets>" + more + "</workbook>";
}

std::string Sheet(const std::string& name, int id, const std::string& relationship) {
  return "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(id) + "\" r:id=\"" +
         relationship + "\"/>";
}

// The workbook's relationships as the parts form gives them (the sheet rId1, the shared strings
// rId2), with `more`.
std::string WorkbookRelationships(const std::string& more) {
  const std::string type = kRelationships + "/";
  return "xl/_rels/workbook.xml.rels\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
         type + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
         type + "sharedStrings\" Target=\"sharedStrings.xml\"/>" + more + "</Relationships>";
}

std::string SheetRelationship(const std::string& id, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationships + "/worksheet\" Target=\"" +
         target + "\"/>";
}

// The parts as text: the sheet, the shared strings, the workbook part (empty: the default one),
// then named parts ("name\ncontent").
std::string Parts(const std::string& sheet, const std::string& sharedStrings = SharedStrings(),
                  const std::string& workbook = "", const std::vector<std::string>& named = {}) {
  std::string text = sheet + std::string(kPartSeparator) + sharedStrings;
  if (!workbook.empty() || !named.empty()) {
    text += std::string(kPartSeparator) + workbook;
  }
  for (const std::string& part : named) {
    text += std::string(kPartSeparator) + part;
  }
  return text;
}

// A ledger with a 销售员 column (G), so that the run adds a totals sheet.
std::string SheetWithSalespeople(const std::string& second = "周晓岚") {
  return SheetXml(HeaderRow(1, {"销售员"}) + Sale(2, "10", Inline("G2", "林子墨")) +
                      Sale(3, "12", Inline("G3", second)),
                  "A1:G3");
}

// A calculation chain of `cells`, with its relationship and content type.
std::vector<std::string> CalcChain(const std::string& cells) {
  return {"xl/calcChain.xml\n" + kDeclaration + "<calcChain xmlns=\"" + kMain + "\">" + cells +
              "</calcChain>",
          WorkbookRelationships("<Relationship Id=\"rId9\" Type=\"" + kRelationships +
                                "/calcChain\" Target=\"calcChain.xml\"/>"),
          "[Content_Types].xml\n<Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>"};
}

// A sheet of 个提 in G filled down rows 2-5 by one shared formula, row 4 being `fourth`.
std::string FilledDown(const std::string& fourth) {
  std::string rows = HeaderRow(1, {"个提"});
  rows +=
      Sale(2, "10", "<c r=\"G2\"><f t=\"shared\" ref=\"G2:G5\" si=\"0\">E2*F2</f><v>1000</v></c>");
  rows += Sale(3, "10", "<c r=\"G3\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>");
  rows += fourth;
  rows += Sale(5, "10", "<c r=\"G5\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>");
  return Parts(SheetXml(rows, "A1:G5"), SharedStrings(), "",
               CalcChain("<c r=\"G2\" i=\"1\"/><c r=\"G3\"/><c r=\"G4\"/><c r=\"G5\"/>"));
}

std::string Repeated(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += unit;
  }
  return text;
}

// A package of the parts, its entries changed by `change`.
template <typename Change>
std::string Package(const std::string& parts, Change change) {
  std::vector<FixtureEntry> entries = PartsAsEntries(parts);
  change(entries);
  return MakeZip(entries);
}

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  const auto add = [&](const std::string& name, std::string content) {
    seeds.emplace_back(name, std::move(content));
  };

  // Namespace prefixes: the relationships prefix declared on each <sheet> (openpyxl, so pandas),
  // under any name, and a prefixed main namespace.
  for (const std::string prefix : {"r", "ns", "relationships"}) {
    add("parts-relationships-prefix-" + prefix + "-on-each-sheet.txt",
        Parts(SheetWithSalespeople(), SharedStrings(),
              kDeclaration + "<workbook xmlns=\"" + kMain + "\"><sheets><sheet xmlns:" + prefix +
                  "=\"" + kRelationships + "\" name=\"台账\" sheetId=\"1\" " + prefix +
                  ":id=\"rId1\"/></sheets></workbook>"));
  }
  add("parts-main-namespace-prefixed-on-each-sheet.txt",
      Parts(SheetWithSalespeople(), SharedStrings(),
            kDeclaration + "<x:workbook xmlns:x=\"" + kMain + "\"><x:sheets><y:sheet xmlns:y=\"" +
                kMain + "\" xmlns:r=\"" + kRelationships +
                "\" name=\"台账\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"));

  // Characters XML forbids, escaped, in a cell the 提示 quotes and in a salesperson's name, inline
  // and in the shared strings (which the program unescapes).
  add("parts-xffff-in-cells-and-names.txt",
      Parts(SheetXml(HeaderRow(1, {"销售员"}) +
                         Sale(2, "10", Inline("G2", "张_xFFFE_伟"), "", "S_xFFFF_") +
                         Sale(3, "12", Inline("G3", "林子墨")),
                     "A1:G3")));
  add("parts-xffff-in-shared-strings.txt",
      Parts(SheetXml(HeaderRow(1, {"销售员"}) +
                         Sale(2, "10", "<c r=\"G2\" t=\"s\"><v>1</v></c>", "", "S1") +
                         "<row r=\"3\">" + Inline("A3", "正规") + Inline("B3", "商超") +
                         "<c r=\"C3\" t=\"s\"><v>0</v></c>" + Inline("D3", "新客户") +
                         Number("E3", "10") + Number("F3", "100") +
                         "<c r=\"G3\" t=\"s\"><v>1</v></c></row>",
                     "A1:G3"),
            SharedStrings({"<t>S_xFFFF_</t>", "<t>张_xFFFE__xD800_伟</t>"})));

  // A cell that is not the program's is never covered.
  add("parts-note-beyond-understated-dimension.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2, "10", Inline("G2", "备忘：勿删")), "A1:F2")));
  add("parts-cell-above-header-beyond-dimension.txt",
      Parts(SheetXml("<row r=\"1\">" + Inline("J1", "核对") + "</row>" + HeaderRow(2) + Sale(3),
                     "A1:F3")));
  add("parts-empty-styled-cell-where-a-new-column-goes.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2, "10", "<c r=\"G2\" s=\"2\"/>"), "A1:F2")));
  add("parts-merged-range-over-a-new-column.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2), "A1:F2",
                     "<mergeCells count=\"1\"><mergeCell ref=\"G2:H2\"/></mergeCells>")));
  add("parts-column-xfd.txt",
      Parts(SheetXml(HeaderRow(1, {}, Inline("XFD1", "备注")) + Sale(2), "A1:XFD2")));

  // Rows out of place.
  add("parts-row-whose-cells-name-another-row.txt",
      Parts(SheetXml(HeaderRow(1) + Replace(Sale(5), "<row r=\"5\">", "<row r=\"2\">"), "A1:F5")));
  add("parts-rows-without-r.txt",
      Parts(SheetXml(HeaderRow(1) + Replace(Sale(5), "<row r=\"5\">", "<row>") +
                         "<row><c t=\"inlineStr\"><is><t>正规</t></is></c><c/><c><v>1</v></c>"
                         "</row>",
                     "A1:F5")));

  // Formulas in the output columns.
  add("parts-shared-formula-fills-down-the-result-column.txt",
      FilledDown(Sale(4, "10", "<c r=\"G4\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>")));
  add("parts-shared-formula-reaches-a-total-row.txt",
      FilledDown("<row r=\"4\">" + Inline("A4", "合计") +
                 "<c r=\"G4\"><f t=\"shared\" si=\"0\"/><v>1000</v></c></row>"));
  add("parts-shared-formula-reaches-another-column.txt",
      Parts(SheetXml(
          HeaderRow(1, {"个提", "备注"}) +
              Sale(2, "10",
                   "<c r=\"G2\"><f t=\"shared\" ref=\"G2:H3\" si=\"0\">E2*F2</f>"
                   "<v>1000</v></c><c r=\"H2\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>") +
              Sale(3),
          "A1:H3")));
  add("parts-calc-chain-keeps-the-other-formulas.txt",
      Parts(
          SheetXml(HeaderRow(1, {"个提", "核对"}) + Sale(2, "10",
                                                         "<c r=\"G2\"><f>E2*F2</f><v>1000</v></c>"
                                                         "<c r=\"H2\"><f>G2*2</f><v>2000</v></c>"),
                   "A1:H2"),
          SharedStrings(), "", CalcChain("<c r=\"G2\" i=\"1\"/><c r=\"H2\"/>")));

  // Results the file itself calls placeholders.
  const std::string recalculated = "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>";
  add("parts-full-calc-on-load-price-formula.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2, "", "", "<c r=\"E2\"><f>5*2</f><v>0</v></c>"), "A1:F2"),
            SharedStrings(), WorkbookPart(Sheet("台账", 1, "rId1"), recalculated)));
  add("parts-full-calc-on-load-salesperson-formula.txt",
      Parts(SheetXml(
                HeaderRow(1, {"销售员"}) +
                    Sale(2, "10", "<c r=\"G2\" t=\"str\"><f>\"林\"&amp;\"子墨\"</f><v>0</v></c>"),
                "A1:G2"),
            SharedStrings(), WorkbookPart(Sheet("台账", 1, "rId1"), recalculated)));

  // Number cells that hold what no spreadsheet writes as a number, a row each; an inline string
  // with only a value; a cell with two values; a reference without a row; a type no spreadsheet
  // writes; empty shared-string cells.
  std::string oddNumbers = HeaderRow(1);
  int row = 2;
  for (const std::string stored :
       {"1D3", "￥10", "１０", "10\u00A0", "INF", "NaN", "-inf", "1e400"}) {
    oddNumbers += Sale(row++, stored);
  }
  add("parts-number-cells-holding-what-is-no-number.txt",
      Parts(SheetXml(oddNumbers, "A1:F" + std::to_string(row - 1))));
  add("parts-inline-string-with-only-a-value.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2, "", "", "<c r=\"E2\" t=\"inlineStr\"><v>10</v></c>"),
                     "A1:F2")));
  add("parts-two-values-in-a-cell.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2, "", "", "<c r=\"E2\"><v>1</v><v>2</v></c>"), "A1:F2")));
  add("parts-reference-without-a-row.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2, "", "", "<c r=\"G\"><v>10</v></c>"), "A1:F2")));
  add("parts-unknown-cell-type.txt",
      Parts(
          SheetXml(HeaderRow(1) + Sale(2, "", "", "<c r=\"E2\" t=\"x\"><v>10</v></c>"), "A1:F2")));
  add("parts-empty-shared-string-cells.txt",
      Parts(SheetXml(HeaderRow(1, {"备注", "核对"}) +
                         Sale(2, "10", "<c r=\"G2\" s=\"1\" t=\"s\"/><c r=\"H2\" t=\"s\"><v/></c>"),
                     "A1:H2"),
            SharedStrings({"<t>甲</t>"})));

  // Damage a zip tool reports, and entries in ZIP64 form: packages.
  const std::string salespeople = Parts(SheetWithSalespeople(), SharedStrings({"<t>甲</t>"}));
  add("package-zip64-entries.xlsx", Package(salespeople, [](std::vector<FixtureEntry>& entries) {
        for (FixtureEntry& entry : entries) {
          entry.zip64 = true;
          entry.deflate = true;
        }
      }));
  {
    // A part the program copies without reading it, one byte changed after its CRC was taken.
    std::string package = Package(salespeople, [](std::vector<FixtureEntry>& entries) {
      entries.push_back({.name = "xl/styles.xml",
                         .content = "<styleSheet xmlns=\"" + kMain +
                                    "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                                    "formatCode=\"0.00\"/></numFmts></styleSheet>",
                         .deflate = false});
    });
    package[package.find("formatCode=\"0.00\"") + 14] = '1';
    add("package-crc-mismatch.xlsx", std::move(package));
  }

  // Bounds, each a small instance of its shape.
  add("parts-many-empty-shared-strings.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"),
            "<sst xmlns=\"" + kMain + "\">" + Repeated("<si/>", 2000) + "</sst>"));
  add("parts-long-shared-string-text.txt",
      Parts(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"),
            "<sst xmlns=\"" + kMain + "\">" +
                Repeated("<si><t>" + std::string(1000, 'x') + "</t></si>", 8) + "</sst>"));
  add("parts-deep-nesting.txt",
      Parts("<worksheet xmlns=\"" + kMain + "\">" + Repeated("<extLst>", 300) +
            Repeated("</extLst>", 300) + "</worksheet>"));
  add("parts-long-tag.txt",
      Parts(SheetXml(Replace(HeaderRow(1), "<row r=\"1\"",
                             "<row r=\"1\" x=\"" + std::string(8000, 'a') + "\"") +
                         Sale(2),
                     "A1:F2")));
  {
    std::string cells;
    for (int column = 6; column < 6 + 40; ++column) {
      cells += "<c t=\"inlineStr\"><is><t>" + std::string(200, 'x') + "</t></is></c>";
    }
    add("parts-long-row.txt", Parts(SheetXml(HeaderRow(1) + Sale(2, "10", cells), "A1:AT2")));
  }
  add("package-large-directory.xlsx",
      Package(Parts(SheetXml(HeaderRow(1) + Sale(2), "A1:F2")),
              [](std::vector<FixtureEntry>& entries) {
                for (int i = 0; i < 12; ++i) {
                  entries.push_back({.name = std::to_string(i) + std::string(400, 'x'),
                                     .content = "",
                                     .deflate = false});
                }
              }));
  {
    std::string sheets = Sheet("表1", 1, "rId1");
    std::vector<std::string> named;
    std::string relationships;
    for (int i = 2; i <= 30; ++i) {
      const std::string n = std::to_string(i);
      sheets += Sheet("表" + n, i, "rId" + std::to_string(i + 1));
      relationships +=
          SheetRelationship("rId" + std::to_string(i + 1), "worksheets/sheet" + n + ".xml");
      named.push_back("xl/worksheets/sheet" + n + ".xml\n<worksheet xmlns=\"" + kMain +
                      "\"><sheetData/></worksheet>");
    }
    named.push_back(WorkbookRelationships(relationships));
    add("parts-many-sheets.txt",
        Parts(SheetXml("", ""), SharedStrings(), WorkbookPart(sheets), named));
  }

  // What follows the rows is streamed like the rows.
  {
    const std::string sheet = SheetXml(HeaderRow(1) + Sale(2), "A1:F2");
    const std::size_t tail = sheet.find("</worksheet>");
    add("parts-hyperlinks-after-the-rows.txt",
        Parts(
            sheet.substr(0, tail) + "<hyperlinks>" +
            Repeated("<hyperlink ref=\"A2\" r:id=\"rId1\" tooltip=\"合同\" display=\"x\"/>", 150) +
            "</hyperlinks></worksheet>"));
  }

  // Attributes read as XML defines them: sheet-scoped names whose localSheetId is written with a
  // character reference or white space.
  add("parts-local-sheet-id-written-oddly.txt",
      Parts(SheetWithSalespeople(), SharedStrings(),
            WorkbookPart(Sheet("台账", 1, "rId1") + Sheet("说明", 2, "rId3"),
                         "<definedNames><definedName name=\"_xlnm.Print_Area\" "
                         "localSheetId=\"&#49;\">说明!$A$1:$B$2</definedName><definedName "
                         "name=\"_xlnm.Print_Titles\" localSheetId=\" 1\">说明!$1:$1</definedName>"
                         "<definedName name=\"区域\" localSheetId=\"1 \">说明!$A$1</definedName>"
                         "</definedNames>"),
            {"xl/worksheets/sheet2.xml\n" + SheetXml("", ""),
             WorkbookRelationships(SheetRelationship("rId3", "worksheets/sheet2.xml"))}));

  // Messages that say what is wrong.
  add("parts-row-past-the-last-row.txt",
      Parts(SheetXml(HeaderRow(1) + Replace(Sale(2), "<row r=\"2\">", "<row r=\"1048577\">"),
                     "A1:F2")));
  add("parts-sheet-part-missing.txt",
      Parts(SheetXml("", ""), SharedStrings(),
            WorkbookPart(Sheet("说明", 1, "rId1") + Sheet("台账", 2, "rId3")),
            {WorkbookRelationships(SheetRelationship("rId3", "worksheets/sheet2.xml"))}));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [--packages]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const bool packages = argc > 2 && std::string(argv[2]) == "--packages";
  for (auto& [name, content] : Seeds()) {
    std::string file = name;
    if (packages && !name.ends_with(".xlsx")) {
      file = name.substr(0, name.rfind('.')) + ".xlsx";
      content = MakeZip(PartsAsEntries(content));
    }
    std::ofstream out(folder + "/" + file, std::ios::binary);
    out << content;
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), file.c_str());
      return 1;
    }
    std::printf("%6zu %s\n", content.size(), file.c_str());
  }
  return 0;
}
