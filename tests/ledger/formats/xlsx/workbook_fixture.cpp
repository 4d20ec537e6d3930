/*
 * Builds small xlsx packages in memory for tests and drives a workbook table the way the ledger
 * run does. WorkbookEntries turns a WorkbookLayout into the package parts, and MakeWorkbook zips
 * them. Sheets are numbered from 1, so sheetN.xml, sheetId N and rIdN always agree. SheetXml,
 * HeaderRow and DataRow write the worksheet XML that goes into a layout. RunWorkbook opens the
 * table over a MemorySource and MemorySink, copies every row it reads, keeps rows until the header
 * row, writes the header, then writes one result and one message cell per later row, and finishes
 * with the totals.
 */
#include "tests/ledger/formats/xlsx/workbook_fixture.h"

#include "ledger/run/columns.h"
#include "ledger/run/messages.h"

#include <algorithm>
#include <array>

#include "ledger/formats/xlsx/workbook_table.h"
#include "tests/ledger/memory_io.h"

namespace quorvane::testing {
namespace {

// The six header texts in column order A to F. DataRow's fixed cells follow the same positions,
// with the price in E and the quantity in F.
constexpr std::array<const char*, 6> kRequired = {"平台类型", "短信类型", "销售类型",
                                                  "客户类型", "单价",     "数量"};

// The text is inserted without XML escaping, so callers pass plain text or markup that is already
// escaped.
std::string InlineCell(const std::string& reference, const std::string& text) {
  return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Converts a zero-based column index to letters in bijective base 26. Column 0 gives "A", 25 gives
// "Z" and 26 gives "AA". For column 27, n is 28, which gives 'B', then n becomes 1, which gives
// 'A', so the result is "AB".
std::string ColumnName(std::size_t column) {
  std::string name;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

}  // namespace

// The sheet is named 台账. Every other layout field keeps its default: active tab 0, no defined
// names and no extra parts.
std::vector<FixtureEntry> LedgerEntries(const std::string& sheet,
                                        const std::vector<std::string>& sharedStrings) {
  WorkbookLayout layout;
  layout.sheets = {{"台账", sheet}};
  layout.sharedStrings = sharedStrings;
  return WorkbookEntries(layout);
}

// Returns a reference into `entries` so a test can edit a part before zipping. The first entry
// with the name wins. The reference is invalidated if the vector grows.
FixtureEntry& PartOf(std::vector<FixtureEntry>& entries, const std::string& name) {
  for (FixtureEntry& entry : entries) {
    if (entry.name == name) {
      return entry;
    }
  }
  throw std::logic_error("no part " + name);
}

// Relationship ids are assigned in order: sheets take rId1 to rIdN, styles take rId(N+1), and
// shared strings take rId(N+2) only when there are any. With two sheets, styles get rId3 and
// shared strings get rId4.
std::vector<FixtureEntry> WorkbookEntries(const WorkbookLayout& layout) {
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/"
      ">";
  std::string sheets;
  std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<FixtureEntry> sheetParts;
  // Index i becomes the number i+1, which is used for the part name, the sheetId and the rId
  // alike.
  for (std::size_t i = 0; i < layout.sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    sheets += "<sheet name=\"" + layout.sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
              "\"/>";
    relationships +=
        "<Relationship Id=\"rId" + n +
        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet" +
        n + ".xml\"/>";
    sheetParts.push_back(
        {.name = "xl/worksheets/sheet" + n + ".xml", .content = layout.sheets[i].xml});
  }
  const std::size_t count = layout.sheets.size();
  relationships +=
      "<Relationship Id=\"rId" + std::to_string(count + 1) +
      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/>";
  // The shared-strings relationship and content-type override are added only when the list is
  // non-empty, matching the part that is added further down under the same condition.
  if (!layout.sharedStrings.empty()) {
    relationships += "<Relationship Id=\"rId" + std::to_string(count + 2) +
                     "\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                     "sharedStrings\" "
                     "Target=\"sharedStrings.xml\"/>";
    types +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  relationships += "</Relationships>";
  // The styles override comes last because it also closes the Types element.
  types +=
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></"
      "Types>";

  // activeTab is written as given and is not checked against the number of sheets.
  std::string workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"" +
      std::string(kMainNamespace) +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" activeTab=\"" +
      std::to_string(layout.activeTab) + "\"/></bookViews><sheets>" + sheets + "</sheets>";
  // The defined names are copied verbatim, so they must already be valid XML.
  if (!layout.definedNames.empty()) {
    workbook += "<definedNames>" + layout.definedNames + "</definedNames>";
  }
  workbook += "<calcPr calcId=\"191029\"/></workbook>";

  // The zip entries are produced in this order: content types, package relationships, workbook,
  // workbook relationships, then the sheets, styles, shared strings and the test's extra parts.
  std::vector<FixtureEntry> entries = {
      {.name = "[Content_Types].xml", .content = types},
      {.name = "_rels/.rels",
       .content =
           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" "
           "Target=\"xl/workbook.xml\"/></Relationships>"},
      {.name = "xl/workbook.xml", .content = workbook},
      {.name = "xl/_rels/workbook.xml.rels", .content = relationships}};
  entries.insert(entries.end(), sheetParts.begin(), sheetParts.end());
  // Three cell formats that a sheet's s attribute can refer to as 0, 1 and 2. Format 1 uses custom
  // number format 164 ("0.00").
  entries.push_back(
      {.name = "xl/styles.xml",
       .content =
           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"" +
           std::string(kMainNamespace) +
           "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
           "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\"/></cellXfs></styleSheet>"});
  if (!layout.sharedStrings.empty()) {
    // The count attribute is the number of items. Each item is wrapped in <si> unescaped, so it
    // must be valid <si> content such as <t>…</t>.
    std::string table =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" +
        std::string(kMainNamespace) + "\" count=\"" + std::to_string(layout.sharedStrings.size()) +
        "\">";
    for (const std::string& item : layout.sharedStrings) {
      table += "<si>" + item + "</si>";
    }
    entries.push_back({.name = "xl/sharedStrings.xml", .content = table + "</sst>"});
  }
  entries.insert(entries.end(), layout.extraParts.begin(), layout.extraParts.end());
  return entries;
}

std::string MakeWorkbook(const WorkbookLayout& layout) {
  return MakeZip(WorkbookEntries(layout));
}

std::string SheetXml(const std::string& rows, const std::string& dimension,
                     const std::string& tail) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
      std::string(kMainNamespace) +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  // An empty dimension leaves the element out. Tests use this to make the table work without a
  // dimension.
  if (!dimension.empty()) {
    xml += "<dimension ref=\"" + dimension + "\"/>";
  }
  return xml + "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetData>" + rows +
         "</sheetData>" + tail + "</worksheet>";
}

// Extra columns continue after F. With one extra header text it lands in G, as 备注 does in the
// ledger test.
std::string HeaderRow(int row, const std::vector<std::string>& extra) {
  std::string xml = "<row r=\"" + std::to_string(row) + "\">";
  std::size_t column = 0;
  for (const char* name : kRequired) {
    xml += InlineCell(ColumnName(column++) + std::to_string(row), name);
  }
  for (const std::string& name : extra) {
    xml += InlineCell(ColumnName(column++) + std::to_string(row), name);
  }
  return xml + "</row>";
}

// Price and quantity are written as bare <v> values with no t attribute, so they read as number
// cells. `more` goes inside the row after F, so its cell references must come after F.
std::string DataRow(int row, const std::string& price, const std::string& quantity,
                    const std::string& more) {
  const std::string n = std::to_string(row);
  return "<row r=\"" + n + "\">" + InlineCell("A" + n, "正规") + InlineCell("B" + n, "商超") +
         InlineCell("C" + n, "S1") + InlineCell("D" + n, "新客户") + "<c r=\"E" + n + "\"><v>" +
         price + "</v></c><c r=\"F" + n + "\"><v>" + quantity + "</v></c>" + more + "</row>";
}

// Function-local statics are built once on first use and returned by reference, so they outlive
// every run.
const ledger::HeaderTest& TheLedgersHeaderTest() {
  static const ledger::LedgerHeaderTest header("销售员", false);
  return header;
}

const ledger::HeaderTest& GroupedBySalesLevel() {
  static const ledger::LedgerHeaderTest header("销售类型", false);
  return header;
}

// The sheet is chosen by name when given. The encoding option is left at its default.
std::unique_ptr<ledger::Table> OpenTestWorkbook(ledger::ByteSource& source, ledger::ByteSink& sink,
                                                const std::optional<std::string>& sheet,
                                                const ledger::HeaderTest& header) {
  MemoryOutputs outputs(sink);
  return ledger::OpenWorkbook(std::make_unique<ledger::PeekableSource>(source), outputs,
                              {.encoding = {}, .sheet = sheet}, header);
}

RunOutcome RunWorkbook(const std::string& input, const std::optional<std::string>& sheet,
                       const ledger::TotalsTable* totals, const Rule& rule, std::size_t piece,
                       const ledger::HeaderTest* header) {
  MemorySource source(input, piece);
  MemorySink sink;
  // An explicit header test wins. Otherwise, a run with totals uses the grouped test and a run
  // without them uses the ledger's own.
  const ledger::HeaderTest& headerTest = header != nullptr ? *header
                                         : totals          ? GroupedBySalesLevel()
                                                           : TheLedgersHeaderTest();
  const auto table = OpenTestWorkbook(source, sink, sheet, headerTest);
  RunOutcome outcome;
  outcome.description = ledger::DescriptionText(table->Description());
  ledger::TableRow row;
  bool headerFound = false;
  std::size_t priceColumn = 0;
  std::size_t resultColumn = 0;
  std::size_t messageColumn = 0;
  while (table->NextRow(row)) {
    // Every row, including rows before the header, is copied into outcome.rows before it is
    // handled, so the outcome holds its own strings.
    ReadRow copy{row.number, {}};
    for (const ledger::Cell& cell : row.cells) {
      copy.cells.push_back({std::string(cell.text), cell.kind});
    }
    outcome.rows.push_back(std::move(copy));
    if (!headerFound) {
      // Rows above the header row are passed through unchanged.
      if (row.number != table->headerRow()) {
        table->KeepRow();
        continue;
      }
      headerFound = true;
      std::optional<std::size_t> result, message;
      // If a text appears twice, the last match wins. priceColumn stays 0 when 单价 is missing.
      for (std::size_t i = 0; i < row.cells.size(); ++i) {
        if (row.cells[i].text == "单价") {
          priceColumn = i;
        } else if (row.cells[i].text == "个提") {
          result = i;
        } else if (row.cells[i].text == "提示") {
          message = i;
        }
      }
      // The header test says which of 个提 and 提示 the header lacks (明细 is not written).
      const ledger::LedgerOutputs outputs =
          headerTest.Examine(row, ledger::Encoding::kUtf8).outputs;
      // WriteHeader returns the first free column, and each missing output column takes the next
      // index. In the ledger test, the header has seven cells ending in 备注, so 个提 goes to H (7)
      // and 提示 to I (8).
      std::size_t next = table->WriteHeader(outputs);
      resultColumn = result ? *result : next++;
      messageColumn = message ? *message : next++;
      continue;
    }
    // Blank rows skip writing only when there is no rule. With a rule, blank rows go through it
    // too.
    if (row.IsBlank() && !rule) {
      table->KeepRow();
      continue;
    }
    std::vector<std::pair<std::string, bool>> values;
    // The rule must return at least two pairs. The first is the result text and whether it is a
    // number; the second is the message.
    if (rule) {
      values = rule(row, priceColumn);
    } else {
      const ledger::Cell& price = row.At(priceColumn);
      // A number price is copied as the numeric result. Any other kind leaves the result empty and
      // writes a message instead.
      if (price.kind == ledger::CellKind::kNumber) {
        values = {{std::string(price.text), true}, {"", false}};
      } else {
        values = {{"", false}, {"单价不是数字", false}};
      }
    }
    // The message's flag is ignored, so the message is always written as text.
    std::vector<ledger::OutputCell> cells = {{resultColumn, values[0].first, values[0].second},
                                             {messageColumn, values[1].first, false}};
    table->WriteRow(cells);
  }
  // `totals` may be null. The sink's bytes are read only after Finish returns.
  outcome.totalsWritten = table->Finish(totals);
  outcome.output = sink.bytes();
  return outcome;
}

}  // namespace quorvane::testing
