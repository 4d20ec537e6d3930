// Workbooks as other real programs write them, and as an adversary makes them: one table, one
// row per behaviour, each run through the whole ledger (ProcessLedger, as the command calls it).
// A row expects a refusal (words of its message) or a written package, which it checks; every
// written package is checked besides for what holds of any output: each part that was rewritten
// or added is well-formed, namespace-valid XML, and a run over the output writes the same bytes.
#include <expat.h>
#include <gtest/gtest.h>

#include "ledger/run/messages.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/commission.h"
#include "ledger/run/run.h"
#include "tests/ledger/formats/xlsx/workbook_fixture.h"
#include "tests/ledger/formats/xlsx/written_xml.h"
#include "tests/ledger/formats/xlsx/zip_fixture.h"
#include "tests/ledger/memory_io.h"
#include "tests/support/table_form.h"

namespace quorvane::testing {
namespace {

// Builds each odd or hostile workbook as a zip of fixture entries, runs it through ProcessLedger
// in memory, and compares the refusal or the written package with what a row of Table expects.
// RunLedger turns a run into an Outcome, catching only LedgerError, and Outcome's Part, Cell and
// Value pull parts and cells out of the written zip by plain string search. ReadElements gives a
// namespace-aware view of a part for checks whose answer must not depend on prefixes, such as
// CheckTotalsSheetListed. Each Row builds its package only when the test reaches it, so the very
// large ones exist one at a time, and every written package goes through CheckWritten after the
// row's own check.
const std::string kMain = kMainNamespace;
// The namespace that r:id attributes live in; it also starts the Type of the calcChain
// relationship the fixtures add below.
const std::string kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The part Cell and Value read unless another is named.
const std::string kSheetPart = "xl/worksheets/sheet1.xml";

// ---------------------------------------------------------------------------------------------
// XML as a namespace-aware reader sees it.
// ---------------------------------------------------------------------------------------------

struct Element {
  std::string name;                               // "{namespace}local"
  std::map<std::string, std::string> attributes;  // the same, "local" without a namespace
  std::string text;                               // the character data directly inside
  // Nesting level counted from 1 at the root: the number of elements open when the start tag is
  // seen, plus one.
  int depth = 0;
};

// The elements of a part in document order, read by expat with namespace processing; a part that
// is not well-formed or uses an undeclared prefix gives the reason in `problem`.
std::vector<Element> ReadElements(const std::string& xml, std::string& problem) {
  // Shared with the expat callbacks through the user-data pointer: the elements read so far, and
  // the indexes of those still open, innermost last.
  struct State {
    std::vector<Element> elements;
    std::vector<std::size_t> open;
  } state;
  // With '}' as separator expat reports a namespaced name as "uri}local"; the callbacks prepend
  // "{" to get the "{namespace}local" form of Element, and leave names without a namespace as they
  // are.
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '}');
  const auto name = [](const char* qualified) {
    const std::string text = qualified;
    return text.find('}') == std::string::npos ? text : "{" + text;
  };
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const char* element, const char** attributes) {
        auto& s = *static_cast<State*>(data);
        // The callback must convert to a plain function pointer, so it has no captures and carries
        // its own copy of the naming rule.
        const auto qualified = [](const char* n) {
          const std::string text = n;
          return text.find('}') == std::string::npos ? text : "{" + text;
        };
        Element e{qualified(element), {}, {}, static_cast<int>(s.open.size()) + 1};
        // expat passes attributes as a null-terminated array of name and value in turn, hence the
        // step of two.
        for (const char** a = attributes; *a != nullptr; a += 2) {
          e.attributes[qualified(a[0])] = a[1];
        }
        // The index is pushed before the element is stored, so open.back() names this element
        // while its content arrives.
        s.open.push_back(s.elements.size());
        s.elements.push_back(std::move(e));
      },
      [](void* data, const char*) { static_cast<State*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const char* text, int length) {
    auto& s = *static_cast<State*>(data);
    // Text goes to the innermost open element only, so text after a child's end tag is added to
    // its parent's text as well.
    if (!s.open.empty()) {
      s.elements[s.open.back()].text.append(text, static_cast<std::size_t>(length));
    }
  });
  // The whole part is parsed in one final call; on failure the elements read up to the error are
  // still returned, so callers test problem rather than the vector.
  if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
    problem = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  (void)name;
  return state.elements;
}

// ---------------------------------------------------------------------------------------------
// A run and what it wrote.
// ---------------------------------------------------------------------------------------------

struct Outcome {
  std::string refusal;  // the LedgerError's message; empty when the run wrote a package
  // Filled only when the run returned normally.
  ledger::LedgerSummary summary;
  // The bytes the sink received; empty when the run was refused.
  std::string output;
  // The output zip as the tests' reader gives it, in stored order; the calculation-chain row
  // relies on that order.
  std::vector<StoredEntry> entries;

  // Returns a reference to the named part's content, or to a static empty string when there is no
  // such entry, so a missing part reads as empty rather than failing.
  const std::string& Part(const std::string& name) const {
    static const std::string kNone;
    const StoredEntry* entry = FindEntry(entries, name);
    return entry != nullptr ? entry->content : kNone;
  }
  bool Has(const std::string& name) const { return FindEntry(entries, name) != nullptr; }

  // The cell element of `reference` in a sheet part, as written ("" when there is none).
  std::string Cell(const std::string& reference, const std::string& part = kSheetPart) const {
    const std::string& xml = Part(part);
    // The closing quote in the search keeps "G2" from matching "G20".
    const std::size_t at = xml.find("<c r=\"" + reference + "\"");
    if (at == std::string::npos) {
      return {};
    }
    const std::size_t selfClosing = xml.find("/>", at);
    const std::size_t closing = xml.find("</c>", at);
    const std::size_t next = xml.find("<c ", at + 1);
    // A self-closing cell such as <c r="G2" s="2"/> has its "/>" before both the next "</c>" and
    // the next cell's start; otherwise the cell runs to its own "</c>".
    if (closing == std::string::npos || (selfClosing < closing && selfClosing < next)) {
      return xml.substr(at, selfClosing + 2 - at);
    }
    return xml.substr(at, closing + 4 - at);
  }
  // The text a cell shows: its <v>, or its inline string's <t>, as stored.
  std::string Value(const std::string& reference, const std::string& part = kSheetPart) const {
    const std::string cell = Cell(reference, part);
    // Tried in this order; "<t>" does not match a <t> with attributes, so the preserve form is
    // listed on its own. The text runs to the next closing tag: <is><t>单价是空的</t></is> gives 单价是空的.
    for (const char* tag : {"<v>", "<t>", "<t xml:space=\"preserve\">"}) {
      const std::size_t at = cell.find(tag);
      if (at != std::string::npos) {
        const std::size_t begin = at + std::string(tag).size();
        return cell.substr(begin, cell.find("</", begin) - begin);
      }
    }
    // Empty both for a missing cell and for one with none of these tags.
    return {};
  }
};

// Runs the ledger on the package in memory; only LedgerError becomes a refusal, any other
// exception leaves the test as it is thrown.
Outcome RunLedger(const std::string& package, const ledger::LedgerOptions& options = {}) {
  Outcome outcome;
  MemorySource source(package);
  MemorySink sink;
  try {
    // Made inside the try, so a LedgerError it throws is also reported as a refusal.
    MemoryOutputs outputs(sink);
    outcome.summary = ledger::ProcessLedger(source, outputs, options);
  } catch (const ledger::LedgerError& error) {
    // The wording a user would see; rows match words of it, not the error's type.
    outcome.refusal = ledger::Wording(error);
    return outcome;
  }
  outcome.output = sink.bytes();
  // Only a run that returned is read back; a refused one keeps empty output and entries.
  outcome.entries = ReadZip(outcome.output);
  return outcome;
}

// What holds of every package written: the parts it rewrote or added are namespace-valid XML
// where the input's were (written_xml.h), and a second run gives the same bytes.
void CheckWritten(const std::string& input, const Outcome& outcome,
                  const ledger::LedgerOptions& options) {
  // Every input of the table reads with the tests' own reader (ZIP64 entries included): none of
  // its parts is skipped below as not known to have been well-formed.
  ReadZip(input);
  // Each item describes one rewritten or added part that does not parse, and each becomes its own
  // failure.
  for (const std::string& broken : BrokenRewrittenXml(input, outcome.output)) {
    ADD_FAILURE() << broken;
  }
  // The output, run again with the same options, must be accepted and written byte for byte the
  // same, so the ledger's rewrite leaves nothing for a second run to change.
  const Outcome again = RunLedger(outcome.output, options);
  EXPECT_EQ(again.refusal, "") << "a run over the output";
  EXPECT_TRUE(again.output == outcome.output) << "a run over the output wrote other bytes";
}

// ---------------------------------------------------------------------------------------------
// The packages.
// ---------------------------------------------------------------------------------------------

std::string Inline(const std::string& reference, const std::string& text,
                   const std::string& attributes = "") {
  // attributes goes between the reference and the type, so it needs its own leading space, as in
  // Inline("A1", "x", " s=\"1\"").
  return "<c r=\"" + reference + "\"" + attributes + " t=\"inlineStr\"><is><t>" + text +
         "</t></is></c>";
}

std::string Number(const std::string& reference, const std::string& value) {
  // A cell with no t attribute, so its <v> is read as a number.
  return "<c r=\"" + reference + "\"><v>" + value + "</v></c>";
}

// A sale under 正规·商超·S1-S3·新客户 in row `row`, columns A-F, then `more` cells.
std::string Sale(int row, const std::string& price = "10", const std::string& more = "") {
  // The quantity is fixed at "100"; price and more are passed on to DataRow as they are.
  return DataRow(row, price, "100", more);
}

std::string WindowResult(const std::string& price, const std::string& quantity = "100") {
  // The expected 个提 is what the calculator window shows for the same price and quantity, read from
  // its 编辑框4 after the calculate click, so the ledger and the window are held to one answer.
  TableForm form("5713", Inputs(price, quantity));
  OnCalculateClicked(form);
  return form.Text(Control::编辑框4);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced.
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    // A fixture edit whose target is gone throws instead of yielding an unchanged package that
    // could pass for the wrong reason.
    throw std::logic_error("no " + from);
  }
  return text.replace(at, from.size(), to);
}

// A ledger with a 销售员 column (G), so that the run adds a totals sheet.
std::string SheetWithSalespeople(const std::string& second = "周晓岚") {
  // Two salespeople in G2 and G3; second lets a row give the second one an unusual name.
  return SheetXml(HeaderRow(1, {"销售员"}) + Sale(2, "10", Inline("G2", "林子墨")) +
                      Sale(3, "12", Inline("G3", second)),
                  "A1:G3");
}

// The workbook part with its sheets written as `sheets` under the root `root` (both whole
// elements' openings, with the namespaces they declare).
std::string WorkbookPart(const std::string& root, const std::string& rootEnd,
                         const std::string& sheets) {
  // Concatenated as given: root and sheets must carry every namespace declaration the part needs.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + root + sheets +
         rootEnd;
}

// The new totals sheet is listed in the workbook part (in the main namespace, its r:id in the
// relationships namespace) and its relationship leads to a part in the package.
void CheckTotalsSheetListed(const Outcome& outcome) {
  std::string problem;
  // Names are compared in "{namespace}local" form, so the check holds whatever prefixes the output
  // uses.
  const auto elements = ReadElements(outcome.Part("xl/workbook.xml"), problem);
  // ASSERT returns from this void function, so a workbook part that does not parse ends the check
  // here.
  ASSERT_EQ(problem, "");
  std::string id;
  for (const Element& e : elements) {
    // 汇总 is the totals sheet's name; if several sheets carry it, the last one listed wins.
    if (e.name == "{" + kMain + "}sheet" && e.attributes.count("name") != 0 &&
        e.attributes.at("name") == "汇总") {
      // The id must be in the relationships namespace; an id attribute without one is not taken.
      id = e.attributes.count("{" + kRelationships + "}id")
               ? e.attributes.at("{" + kRelationships + "}id")
               : "";
    }
  }
  ASSERT_NE(id, "") << outcome.Part("xl/workbook.xml");
  const auto relationships = ReadElements(outcome.Part("xl/_rels/workbook.xml.rels"), problem);
  std::string target;
  for (const Element& e : relationships) {
    // Relationship attributes have no prefix, so they are looked up by local name.
    if (e.attributes.count("Id") != 0 && e.attributes.at("Id") == id) {
      target = e.attributes.at("Target");
    }
  }
  // The Target is taken relative to xl/: "worksheets/sheet2.xml" gives "xl/worksheets/sheet2.xml".
  EXPECT_TRUE(outcome.Has("xl/" + target)) << target;
}

// One behaviour of the table.
struct Row {
  std::string behaviour;
  // Called only when the test reaches the row, so the large packages below exist one at a time.
  std::function<std::string()> package;
  std::string refusal;  // words of the refusal; empty when the run must write a package
  // Runs only for a written package, before CheckWritten.
  std::function<void(const Outcome&)> check = nullptr;
  // Passed to the run and again to the second run in CheckWritten.
  ledger::LedgerOptions options = {};
};

// Each factory captures what it needs by value, since it is called after Table has returned and
// its loop variables are gone.
std::vector<Row> Table() {
  std::vector<Row> rows;

  // Namespace prefixes: the relationships prefix declared on each <sheet> (openpyxl, so pandas),
  // under any name, and a prefixed main namespace.
  for (const std::string prefix : {"r", "ns", "relationships"}) {
    rows.push_back({"the relationships prefix “" + prefix + "” declared on each sheet",
                    [prefix] {
                      // The fixture's workbook part is replaced whole by one sheet 台账 related as
                      // rId1, whose root declares only the default namespace.
                      auto entries = LedgerEntries(SheetWithSalespeople());
                      PartOf(entries, "xl/workbook.xml").content = WorkbookPart(
                          "<workbook xmlns=\"" + kMain + "\"><sheets>", "</sheets></workbook>",
                          "<sheet xmlns:" + prefix + "=\"" + kRelationships +
                              "\" name=\"台账\" sheetId=\"1\" " + prefix + ":id=\"rId1\"/>");
                      return MakeZip(entries);
                    },
                    "", CheckTotalsSheetListed});
  }
  // Here the root and the sheet use two different prefixes for the main namespace, neither of them
  // the default.
  rows.push_back({"a prefixed main namespace declared on each sheet",
                  [] {
                    auto entries = LedgerEntries(SheetWithSalespeople());
                    PartOf(entries, "xl/workbook.xml").content = WorkbookPart(
                        "<x:workbook xmlns:x=\"" + kMain + "\"><x:sheets>",
                        "</x:sheets></x:workbook>",
                        "<y:sheet xmlns:y=\"" + kMain + "\" xmlns:r=\"" + kRelationships +
                            "\" name=\"台账\" sheetId=\"1\" r:id=\"rId1\"/>");
                    return MakeZip(entries);
                  },
                  "", CheckTotalsSheetListed});

  // Characters XML forbids, in a cell the 提示 quotes and in a name of the totals.
  rows.push_back({"a 提示 that quotes U+FFFF",
                  [] {
                    // C2 of the sale, S1, is swapped for a value holding the _xFFFF_ escape of a
                    // character XML cannot carry; the expected 提示 quotes it in that escaped form.
                    const std::string sale =
                        Replaced(Sale(2), Inline("C2", "S1"), Inline("C2", "S_xFFFF_"));
                    return MakeZip(LedgerEntries(SheetXml(HeaderRow(1) + sale, "A1:F2")));
                  },
                  "",
                  [](const Outcome& o) {
                    EXPECT_EQ(o.Value("H2"), "销售类型无法识别：S_xFFFF_") << o.Cell("H2");
                  }});
  rows.push_back({"a salesperson named with U+FFFE in the totals",
                  [] { return MakeZip(LedgerEntries(SheetWithSalespeople("张_xFFFE_伟"))); }, "",
                  [](const Outcome& o) {
                    // The totals sheet, sheet2.xml, must hold the name in its escaped form as the
                    // whole text of one element.
                    EXPECT_NE(o.Part("xl/worksheets/sheet2.xml").find(">张_xFFFE_伟<"),
                              std::string::npos);
                  }});

  // A cell that is not ours is never covered.
  rows.push_back({"a note beyond a dimension that understates the sheet",
                  [] {
                    // G2 lies beyond the A1:F2 dimension, where the new column would go; the
                    // refusal must name the cell rather than overwrite it.
                    return MakeZip(LedgerEntries(SheetXml(
                        HeaderRow(1) + Sale(2, "10", Inline("G2", "备忘：勿删")), "A1:F2")));
                  },
                  "G2"});
  rows.push_back(
      {"a cell above the header beyond the dimension",
       [] {
         // J1 is above the header on row 2 and outside the A1:F3 dimension; the new column goes
         // after J, so 个提 lands at K2 with its result at K3 and J1 untouched.
         return MakeZip(LedgerEntries(SheetXml(
             "<row r=\"1\">" + Inline("J1", "核对") + "</row>" + HeaderRow(2) + Sale(3), "A1:F3")));
       },
       "",
       [](const Outcome& o) {
         EXPECT_EQ(o.Value("K2"), "个提");
         EXPECT_EQ(o.Value("K3"), WindowResult("10"));
         EXPECT_EQ(o.Value("J1"), "核对");
       }});
  rows.push_back({"an empty styled cell where a new column goes",
                  [] {
                    return MakeZip(LedgerEntries(
                        SheetXml(HeaderRow(1) + Sale(2, "10", "<c r=\"G2\" s=\"2\"/>"), "A1:F2")));
                  },
                  "",
                  [](const Outcome& o) {
                    // An empty cell with only a style is filled and keeps s="2", instead of being
                    // refused.
                    EXPECT_EQ(o.Cell("G2"),
                              "<c r=\"G2\" s=\"2\"><v>" + WindowResult("10") + "</v></c>");
                  }});
  rows.push_back({"a merged range over a new column below the header",
                  [] {
                    // The merge G2:H2 lies below the header over G, where the result would be
                    // written; the refusal names the range.
                    return MakeZip(LedgerEntries(SheetXml(
                        HeaderRow(1) + Sale(2), "A1:F2",
                        "<mergeCells count=\"1\"><mergeCell ref=\"G2:H2\"/></mergeCells>")));
                  },
                  "G2:H2"});
  rows.push_back(
      {"a sheet that uses the last column",
       [] {
         // XFD is the last column a sheet may have, so no column is left to add; the refusal names
         // XFD.
         return MakeZip(LedgerEntries(
             SheetXml(Replaced(HeaderRow(1), "</row>", Inline("XFD1", "备注") + "</row>") + Sale(2),
                      "A1:XFD2")));
       },
       "XFD"});

  // A row in the wrong place.
  rows.push_back({"a row whose cells name another row",
                  [] {
                    // The row says 2 but its cells say A5 and on; the refusal names A5.
                    std::string sale = Sale(5);
                    sale = Replaced(sale, "<row r=\"5\">", "<row r=\"2\">");
                    return MakeZip(LedgerEntries(SheetXml(HeaderRow(1) + sale, "A1:F5")));
                  },
                  "A5"});
  rows.push_back({"rows without a number whose cells carry references",
                  [] {
                    // With no r, the row number comes from the cells' references: the result goes
                    // to G5 and nothing to G2, the next row after the header.
                    std::string sale = Replaced(Sale(5), "<row r=\"5\">", "<row>");
                    return MakeZip(LedgerEntries(SheetXml(HeaderRow(1) + sale, "A1:F5")));
                  },
                  "",
                  [](const Outcome& o) {
                    EXPECT_EQ(o.Value("G5"), WindowResult("10"));
                    EXPECT_EQ(o.Cell("G2"), "");
                  }});

  // Formulas in our columns.
  const auto filledDown = [](const std::string& fourth) {
    std::string sheetRows = Replaced(HeaderRow(1), "</row>", Inline("G1", "个提") + "</row>");
    sheetRows += Sale(
        2, "10", "<c r=\"G2\"><f t=\"shared\" ref=\"G2:G5\" si=\"0\">E2*F2</f><v>1000</v></c>");
    sheetRows += Sale(3, "10", "<c r=\"G3\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>");
    sheetRows += fourth;
    sheetRows += Sale(5, "10", "<c r=\"G5\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>");
    auto entries = LedgerEntries(SheetXml(sheetRows, "A1:G5"));
    entries.push_back(
        {.name = "xl/calcChain.xml",
         .content = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<calcChain "
                    "xmlns=\"" +
                    kMain +
                    "\"><c r=\"G2\" i=\"1\"/><c r=\"G3\"/><c r=\"G4\"/><c r=\"G5\"/></calcChain>"});
    PartOf(entries, "xl/_rels/workbook.xml.rels").content =
        Replaced(PartOf(entries, "xl/_rels/workbook.xml.rels").content, "</Relationships>",
                 "<Relationship Id=\"rId9\" Type=\"" + kRelationships +
                     "/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    PartOf(entries, "[Content_Types].xml").content =
        Replaced(PartOf(entries, "[Content_Types].xml").content, "</Types>",
                 "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    return MakeZip(entries);
  };
  rows.push_back(
      {"个提 filled down with a shared formula",
       [filledDown] {
         // Every G cell belongs to the one shared formula, so all become plain values and, with no
         // formula left, the chain part goes together with its relationship and its override.
         return filledDown(Sale(4, "10", "<c r=\"G4\"><f t=\"shared\" si=\"0\"/><v>1000</v></c>"));
       },
       "",
       [](const Outcome& o) {
         EXPECT_EQ(o.Cell("G2"), "<c r=\"G2\"><v>" + WindowResult("10") + "</v></c>");
         EXPECT_EQ(o.Cell("G4"), "<c r=\"G4\"><v>" + WindowResult("10") + "</v></c>");
         EXPECT_FALSE(o.Has("xl/calcChain.xml"));
         EXPECT_EQ(o.Part("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
         EXPECT_EQ(o.Part("[Content_Types].xml").find("calcChain"), std::string::npos);
       }});
  rows.push_back({"a shared formula in 个提 that reaches a total row",
                  [filledDown] {
                    // Row 4 is a 合计 row whose G4 still follows the formula; the refusal names G4.
                    return filledDown(
                        "<row r=\"4\">" + Inline("A4", "合计") +
                        "<c r=\"G4\"><f t=\"shared\" si=\"0\"/><v>1000</v></c></row>");
                  },
                  "G4"});

  rows.push_back({"a shared formula in 个提 whose range reaches another column",
                  [] {
                    // The shared range G2:H3 also covers H, the 备注 column, which holds a follower
                    // in H2; the refusal names H2.
                    std::string sheetRows =
                        Replaced(HeaderRow(1), "</row>",
                                 Inline("G1", "个提") + Inline("H1", "备注") + "</row>");
                    sheetRows += Sale(2, "10",
                                      "<c r=\"G2\"><f t=\"shared\" ref=\"G2:H3\" si=\"0\">E2*F2</f>"
                                      "<v>1000</v></c><c r=\"H2\"><f t=\"shared\" si=\"0\"/>"
                                      "<v>1000</v></c>");
                    sheetRows += Sale(3);
                    return MakeZip(LedgerEntries(SheetXml(sheetRows, "A1:H3")));
                  },
                  "H2"});
  rows.push_back(
      {"the calculation chain keeps the formulas that stay",
       [] {
         // G2 (个提) and H2 (核对) each hold a formula, H2's reading G2, and the chain lists both.
         std::string sheetRows = Replaced(HeaderRow(1), "</row>",
                                          Inline("G1", "个提") + Inline("H1", "核对") + "</row>");
         sheetRows +=
             Sale(2, "10",
                  "<c r=\"G2\"><f>E2*F2</f><v>1000</v></c><c r=\"H2\"><f>G2*2</f><v>2000</v></c>");
         auto entries = LedgerEntries(SheetXml(sheetRows, "A1:H2"));
         entries.insert(entries.begin() + 2,
                        {.name = "xl/calcChain.xml",
                         .content = "<calcChain xmlns=\"" + kMain +
                                    "\"><c r=\"G2\" i=\"1\"/><c r=\"H2\"/></calcChain>"});
         FixtureEntry& relationships = PartOf(entries, "xl/_rels/workbook.xml.rels");
         relationships.content =
             Replaced(relationships.content, "</Relationships>",
                      "<Relationship Id=\"rId9\" Type=\"" + kRelationships +
                          "/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
         return MakeZip(entries);
       },
       "",
       [](const Outcome& o) {
         // G2's entry is dropped and the i="1" it carried appears on H2, the entry that is now
         // first.
         EXPECT_EQ(o.Part("xl/calcChain.xml"),
                   "<calcChain xmlns=\"" + kMain + "\"><c r=\"H2\" i=\"1\"/></calcChain>");
         EXPECT_NE(o.Part("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
         // Written after the ledger sheet, so that the replaced cells are known.
         std::size_t sheet = 0, chain = 0;
         // The last index where each name appears; the chain must come after the sheet in the
         // written zip.
         for (std::size_t i = 0; i < o.entries.size(); ++i) {
           sheet = o.entries[i].name == kSheetPart ? i : sheet;
           chain = o.entries[i].name == "xl/calcChain.xml" ? i : chain;
         }
         EXPECT_GT(chain, sheet);
       }});

  // Results that the file itself calls placeholders.
  const auto recalculated = [](const std::string& sheet) {
    auto entries = LedgerEntries(sheet);
    FixtureEntry& workbook = PartOf(entries, "xl/workbook.xml");
    workbook.content = Replaced(workbook.content, "<calcPr calcId=\"191029\"/>",
                                "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>");
    return MakeZip(entries);
  };
  rows.push_back({"a 单价 formula saved as 0 in a workbook that recalculates on load",
                  [recalculated] {
                    // E2 becomes 5*2 with a cached 0: G2 gets no 个提, and the 提示 in H2 asks for a
                    // full recalculation.
                    return recalculated(
                        SheetXml(HeaderRow(1) + Replaced(Sale(2), Number("E2", "10"),
                                                         "<c r=\"E2\"><f>5*2</f><v>0</v></c>"),
                                 "A1:F2"));
                  },
                  "",
                  [](const Outcome& o) {
                    EXPECT_EQ(o.Cell("G2"), "");
                    EXPECT_EQ(o.Value("H2"),
                              "单价的公式没有可用的计算结果（在电子表格程序中按 Ctrl+Shift+F9 "
                              "全部重新计算后保存）");
                  }});
  rows.push_back(
      {"a 销售员 formula in a workbook that recalculates on load",
       [recalculated] {
         // The 销售员 formula's cached 0 is not taken as a name: the totals list the sale under （无）,
         // not under "0", while 个提 in H2 is still computed.
         return recalculated(SheetXml(
             HeaderRow(1, {"销售员"}) +
                 Sale(2, "10", "<c r=\"G2\" t=\"str\"><f>\"林\"&amp;\"子墨\"</f><v>0</v></c>"),
             "A1:G2"));
       },
       "",
       [](const Outcome& o) {
         const std::string& totals = o.Part("xl/worksheets/sheet2.xml");
         EXPECT_NE(totals.find(">（无）<"), std::string::npos) << totals;
         EXPECT_EQ(totals.find(">0</t>"), std::string::npos) << totals;
         EXPECT_EQ(o.Value("H2"), WindowResult("10"));
       }});

  // Number cells hold numbers as the file format writes them; the package's structure is sound.
  for (const auto& [stored, message] :
       std::vector<std::pair<std::string, std::string>>{{"1D3", "单价无法识别：1D3"},
                                                        {"￥10", "单价无法识别：￥10"},
                                                        {"１０", "单价无法识别：１０"},
                                                        {"10\u00A0", "单价无法识别：10\u00A0"},
                                                        {"INF", "单价无法识别：INF"},
                                                        {"NaN", "单价无法识别：NaN"}}) {
    // Each text is refused as a number as the file format writes one: an exponent with D, a
    // currency sign, fullwidth digits, a trailing no-break space, INF and NaN. Each leaves G2
    // empty and puts a 提示 quoting the text in H2.
    rows.push_back(
        {"a number cell that holds " + stored,
         [stored] {
           return MakeZip(LedgerEntries(
               SheetXml(HeaderRow(1) + Replaced(Sale(2), Number("E2", "10"), Number("E2", stored)),
                        "A1:F2")));
         },
         "",
         [message](const Outcome& o) {
           EXPECT_EQ(o.Cell("G2"), "");
           EXPECT_EQ(o.Value("H2"), message);
         }});
  }
  rows.push_back({"an inline-string cell with only a <v>",
                  [] {
                    // The type says inline string, so the <v> is not read and the price counts as
                    // empty.
                    return MakeZip(LedgerEntries(SheetXml(
                        HeaderRow(1) + Replaced(Sale(2), Number("E2", "10"),
                                                "<c r=\"E2\" t=\"inlineStr\"><v>10</v></c>"),
                        "A1:F2")));
                  },
                  "", [](const Outcome& o) { EXPECT_EQ(o.Value("H2"), "单价是空的"); }});
  // Makes a factory for a package whose E2 is the given cell; the rows that use it expect a
  // refusal.
  const auto damagedCell = [](const std::string& cell) {
    return [cell] {
      return MakeZip(LedgerEntries(
          SheetXml(HeaderRow(1) + Replaced(Sale(2), Number("E2", "10"), cell), "A1:F2")));
    };
  };
  rows.push_back({"two values in one cell", damagedCell("<c r=\"E2\"><v>1</v><v>2</v></c>"),
                  "有一个单元格有两个值"});
  rows.push_back({"a reference that names only a column", damagedCell("<c r=\"E\"><v>10</v></c>"),
                  "位置“E”无效"});
  rows.push_back({"a cell type no spreadsheet writes",
                  damagedCell("<c r=\"E2\" t=\"x\"><v>10</v></c>"), "类型“x”"});
  rows.push_back(
      {"an empty shared-string cell, as WPS and Apache POI write them",
       [] {
         // G2 is self-closing and H2 has an empty <v/>; neither is refused, and with the two extra
         // header columns 个提 goes to I2.
         return MakeZip(LedgerEntries(
             SheetXml(
                 HeaderRow(1, {"备注", "核对"}) +
                     Sale(2, "10", "<c r=\"G2\" s=\"1\" t=\"s\"/><c r=\"H2\" t=\"s\"><v/></c>"),
                 "A1:H2"),
             {"<t>甲</t>"}));
       },
       "", [](const Outcome& o) { EXPECT_EQ(o.Value("I2"), WindowResult("10")); }});

  // Damage a zip tool reports.
  rows.push_back({"a byte of the styles part changed (its CRC does not match)",
                  [] {
                    auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                    // Stored, not deflated, so the part's bytes appear in the package as written
                    // and can be found and changed.
                    PartOf(entries, "xl/styles.xml").deflate = false;
                    std::string package = MakeZip(entries);
                    // Offset 12 from the start of formatCode=" is the value's first character:
                    // "0.00" becomes "1.00" and the stored CRC no longer matches.
                    const std::size_t at = package.find("formatCode=\"0.00\"");
                    package[at + 12] = '1';
                    return package;
                  },
                  "校验和"});
  rows.push_back({"every entry in ZIP64 form, as NPOI writes them",
                  [] {
                    // With a shared-string table and a 销售员 column, so more parts are read and
                    // rewritten in ZIP64 form than in the smallest fixture.
                    auto entries = LedgerEntries(SheetWithSalespeople(), {"<t>甲</t>"});
                    for (FixtureEntry& entry : entries) {
                      entry.zip64 = true;
                    }
                    return MakeZip(entries);
                  },
                  "",
                  [](const Outcome& o) {
                    // G is 销售员 here, so 个提 goes to H2.
                    EXPECT_EQ(o.Value("H2"), WindowResult("10"));
                    CheckTotalsSheetListed(o);
                  }});

  // Bounds: every count and size that an adversary could blow up.
  rows.push_back({"17 million empty shared strings",
                  [] {
                    // Each <si/> holds no text, yet 17,000,000 of them exceed the same 48 MiB
                    // bound as the text of the next row: the count alone is enough.
                    auto entries =
                        LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"), {"<t/>"});
                    PartOf(entries, "xl/sharedStrings.xml").packed = RepeatedPart(
                        "<sst xmlns=\"" + kMain + "\">", "<si/>", 17'000'000, "</sst>");
                    return MakeZip(entries);
                  },
                  "共享文字表）超过了 48 MiB"});
  rows.push_back({"70 MB of shared-string text packed small",
                  [] {
                    // 70,000 strings of 1,000 characters: 70,000,000 bytes, about 66.8 MiB of
                    // text, over the 48 MiB bound.
                    auto entries =
                        LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"), {"<t/>"});
                    PartOf(entries, "xl/sharedStrings.xml").packed = RepeatedPart(
                        "<sst xmlns=\"" + kMain + "\">",
                        "<si><t>" + std::string(1000, 'x') + "</t></si>", 70'000, "</sst>");
                    return MakeZip(entries);
                  },
                  "共享文字表）超过了 48 MiB"});
  rows.push_back({"elements nested deeper than any sheet's",
                  [] {
                    // 20,000,000 <extLst> openings with no closing tags; the refusal comes at
                    // depth 256.
                    auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                    PartOf(entries, kSheetPart).packed = RepeatedPart(
                        "<worksheet xmlns=\"" + kMain + "\">", "<extLst>", 20'000'000, "");
                    return MakeZip(entries);
                  },
                  "嵌套超过了 256 层"});
  rows.push_back({"one tag longer than 8 MiB",
                  [] {
                    // 9u << 20 characters is 9 MiB inside one attribute of one tag, over the 8 MiB
                    // bound.
                    auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                    PartOf(entries, kSheetPart).packed = RepeatedPart(
                        "<worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"1\" x=\"", "a",
                        9u << 20, "\"/></sheetData></worksheet>");
                    return MakeZip(entries);
                  },
                  "超过 8 MiB 的标记"});
  rows.push_back({"a million element names of their own after the rows",
                  [] {
                    // A million distinct names, q0 to q999999, each used once, after sheetData.
                    std::string tail = "<extLst>";
                    for (int i = 0; i < 1'000'000; ++i) {
                      tail += "<q" + std::to_string(i) + "/>";
                    }
                    tail += "</extLst>";
                    return MakeZip(LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2", tail)));
                  },
                  "读下来要用超过 40 MiB 的内存"});
  rows.push_back({"namespace declarations past a megabyte in scope",
                  [] {
                    // Four nested elements each declare 20,000 prefixes, so 80,000 declarations
                    // are in scope at the innermost one.
                    std::string tail;
                    for (int level = 0; level < 4; ++level) {
                      tail += "<e" + std::to_string(level);
                      for (int i = 0; i < 20'000; ++i) {
                        tail += " xmlns:a" + std::to_string(i) + "=\"urn:x\"";
                      }
                      tail += ">";
                    }
                    for (int level = 3; level >= 0; --level) {
                      tail += "</e" + std::to_string(level) + ">";
                    }
                    return MakeZip(LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2", tail)));
                  },
                  "读下来要用超过 1 MiB 的内存"});
  rows.push_back({"65,535 entries, one more than the directory may hold",
                  [] {
                    // Empty stored entries are added until there are 65,535, one past the 65,534
                    // the ledger reads.
                    auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                    while (entries.size() < 65'535) {
                      entries.push_back({.name = "f/" + std::to_string(entries.size()),
                                         .content = "",
                                         .deflate = false});
                    }
                    return MakeZip(entries);
                  },
                  "超过了能处理的 65534 个"});
  // A package is written with no more entries than one is read with: one at the bound has no
  // room for the totals sheet, rather than an output the ledger would refuse.
  rows.push_back({"as many entries as a package may have, and the totals sheet",
                  [] {
                    auto entries = LedgerEntries(SheetWithSalespeople());
                    // Filler entries under xl/media/ bring the count to exactly 65,534, the most a
                    // package may have.
                    while (entries.size() < 65'534) {
                      entries.push_back({.name = "xl/media/" + std::to_string(entries.size()),
                                         .content = "",
                                         .deflate = false});
                    }
                    return MakeZip(entries);
                  },
                  "有 65535 个条目，超过了能处理的 65534 个"});
  using namespace std::string_literals;
  // minizip writes names as C strings: one with a NUL would come out cut short, as another
  // part's name or a new one.
  for (const auto& [what, name] :
       {std::pair{"an entry whose name holds a NUL", "won.xml\0\x01>"s},
        std::pair{"an entry named as a part and a NUL", "xl/workbook.xml\0old"s}}) {
    // The "s" literals keep the bytes after the NUL in the name; a name from a plain C string
    // literal would stop at it.
    rows.push_back({what,
                    [name] {
                      auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                      entries.push_back({.name = name, .content = "", .deflate = false});
                      return MakeZip(entries);
                    },
                    "zip 目录无法读取"});
  }
  // Refused however the pieces it is read in fall: a tag that starts in one and ends in
  // another is as long as it is.
  rows.push_back({"a tag a kilobyte past 8 MiB after the rows",
                  [] {
                    // 8 MiB plus 1,024 bytes of one attribute, so the tag spans whatever pieces
                    // the sheet is read in.
                    return MakeZip(LedgerEntries(
                        SheetXml(HeaderRow(1) + Sale(2), "A1:F2",
                                 "<extLst x=\"" + std::string((8u << 20) + 1024, 'a') + "\"/>")));
                  },
                  "超过 8 MiB 的标记"});
  rows.push_back(
      {"a row longer than 8 MiB",
       [] {
         std::string cells;
         // 9,000 inline strings of 1,024 characters, over 9 MB in row 2 alone; column only counts,
         // and the cells have no reference.
         for (int column = 6; column < 6 + 9000; ++column) {
           cells += "<c t=\"inlineStr\"><is><t>" + std::string(1024, 'x') + "</t></is></c>";
         }
         return MakeZip(LedgerEntries(SheetXml(HeaderRow(1) + Sale(2, "10", cells), "A1:F2")));
       },
       "第 2 行超过了 8 MiB"});
  rows.push_back({"a zip directory larger than any workbook's",
                  [] {
                    auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                    // 140 names of more than 60,000 characters each: over 8 MB of directory, about
                    // twice the 4 MiB bound, with few entries.
                    for (int i = 0; i < 140; ++i) {
                      entries.push_back({.name = std::to_string(i) + std::string(60'000, 'x'),
                                         .content = "",
                                         .deflate = false});
                    }
                    return MakeZip(entries);
                  },
                  "65534 个条目或 4 MiB"});
  rows.push_back({"more sheets than choosing may look at",
                  [] {
                    WorkbookLayout layout;
                    // 1,100 empty sheets and no --sheet option.
                    for (int i = 0; i < 1100; ++i) {
                      layout.sheets.push_back({"表" + std::to_string(i), SheetXml("", "")});
                    }
                    return MakeWorkbook(layout);
                  },
                  "请用 --sheet 指定"});

  // What follows the rows is streamed like the rows: no false refusal.
  rows.push_back({"700,000 hyperlinks after the rows",
                  [] {
                    // The sheet's own XML is cut before </worksheet> and 700,000 hyperlinks go
                    // between the cut and its end; the result replaces the part LedgerEntries
                    // wrote.
                    auto entries = LedgerEntries(SheetXml(HeaderRow(1) + Sale(2), "A1:F2"));
                    const std::string sheet = SheetXml(HeaderRow(1) + Sale(2), "A1:F2");
                    const std::size_t tail = sheet.find("</worksheet>");
                    PartOf(entries, kSheetPart).packed = RepeatedPart(
                        sheet.substr(0, tail) + "<hyperlinks>",
                        "<hyperlink ref=\"A2\" r:id=\"rId1\" tooltip=\"合同\" display=\"x\"/>",
                        700'000, "</hyperlinks></worksheet>");
                    return MakeZip(entries);
                  },
                  "",
                  [](const Outcome& o) {
                    EXPECT_EQ(o.Value("G2"), WindowResult("10"));
                    // The tail after the rows is written through to its last hyperlink.
                    EXPECT_TRUE(o.Part(kSheetPart)
                                    .ends_with("<hyperlink ref=\"A2\" r:id=\"rId1\" "
                                               "tooltip=\"合同\" display=\"x\"/></hyperlinks>"
                                               "</worksheet>"));
                  }});

  // Attributes read as XML defines them.
  for (const std::string written : {"&#49;", " 1", "1 "}) {
    // "&#49;" is a character reference for 1, and the others pad 1 with a space; each must be read
    // as sheet index 1.
    rows.push_back(
        {"a sheet-scoped name whose localSheetId is “" + written + "”",
         [written] {
           WorkbookLayout layout;
           // 说明 is the second sheet, index 1 counted from zero.
           layout.sheets = {{"台账", SheetWithSalespeople()}, {"说明", SheetXml("", "")}};
           layout.definedNames = "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"" +
                                 written + "\">说明!$A$1:$B$2</definedName>";
           return MakeWorkbook(layout);
         },
         "",
         [](const Outcome& o) {
           // The name now points at index 2, where 说明 stands once the totals sheet is listed
           // before it.
           EXPECT_NE(o.Part("xl/workbook.xml").find("localSheetId=\"2\">说明!"), std::string::npos)
               << o.Part("xl/workbook.xml");
         }});
  }

  // Messages that say what is wrong.
  rows.push_back(
      {"a row past the last row of a sheet",
       [] {
         // Row 1,048,577 is one past the last row a sheet may have.
         return MakeZip(LedgerEntries(SheetXml(
             HeaderRow(1) + Replaced(Sale(2), "<row r=\"2\">", "<row r=\"1048577\">"), "A1:F2")));
       },
       "第 1,048,577 行超出了工作表的 1,048,576 行"});
  // 说明 comes first, so 台账's part is sheet2.xml, which is removed from the zip while the workbook
  // still lists it.
  const auto missingPart = [] {
    WorkbookLayout layout;
    layout.sheets = {{"说明", SheetXml("", "")},
                     {"台账", SheetXml(HeaderRow(1) + Sale(2), "A1:F2")}};
    auto entries = WorkbookEntries(layout);
    entries.erase(std::find_if(entries.begin(), entries.end(), [](const FixtureEntry& e) {
      return e.name == "xl/worksheets/sheet2.xml";
    }));
    return MakeZip(entries);
  };
  rows.push_back({"the ledger sheet's part missing from the package", missingPart,
                  "缺少工作表“台账”的内容（“xl/worksheets/sheet2.xml”不在 zip 包里）"});
  // The same package with the sheet chosen by --sheet must give the same message.
  Row named{"the sheet named by --sheet missing from the package", missingPart,
            "缺少工作表“台账”的内容（“xl/worksheets/sheet2.xml”不在 zip 包里）"};
  named.options.table.sheet = "台账";
  rows.push_back(named);

  return rows;
}

TEST(OddPackages, EachIsReadAsSpreadsheetsReadItOrRefused) {
  // Each row runs under its own trace; a failure in one does not stop the rest.
  for (const Row& row : Table()) {
    SCOPED_TRACE(row.behaviour);
    const std::string package = row.package();
    const Outcome outcome = RunLedger(package, row.options);
    // For a refusal the words need only appear in the message; no package is checked.
    if (!row.refusal.empty()) {
      EXPECT_NE(outcome.refusal.find(row.refusal), std::string::npos)
          << "refused with: " << outcome.refusal;
      continue;
    }
    // A row that expected a package but got a refusal skips its checks, which would only read an
    // empty output.
    if (!outcome.refusal.empty()) {
      ADD_FAILURE() << "refused: " << outcome.refusal;
      continue;
    }
    if (row.check) {
      row.check(outcome);
    }
    // Runs for every written package, also when the row has no check of its own.
    CheckWritten(package, outcome, row.options);
  }
}

}  // namespace
}  // namespace quorvane::testing
