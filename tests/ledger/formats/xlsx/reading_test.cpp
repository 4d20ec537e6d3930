#include <gtest/gtest.h>

#include "ledger/run/messages.h"

#include "ledger/formats/xlsx/workbook_table.h"
#include "ledger/table/table.h"
#include "tests/ledger/formats/xlsx/workbook_fixture.h"
#include "tests/ledger/memory_io.h"

namespace quorvane::testing {
namespace {

using ledger::CellKind;

const ReadRow* Row(const RunOutcome& outcome, std::uint64_t number) {
  for (const ReadRow& row : outcome.rows) {
    if (row.number == number) {
      return &row;
    }
  }
  return nullptr;
}

ReadCell At(const ReadRow& row, std::size_t column) {
  return column < row.cells.size() ? row.cells[column] : ReadCell{};
}

// Every kind of cell a ledger's sheet may hold, each in its own row below the header, in
// column E (单价) unless the case says otherwise.
TEST(WorkbookReading, GivesEachCellItsKindAndStoredText) {
  struct Case {
    const char* what;
    std::string cell;  // the cell element at E<row>, "%" standing for the row
    ReadCell expected;
  };
  const std::vector<Case> cases = {
      {"a number as stored, whatever its format shows",
       R"(<c r="E%" s="1"><v>0.035</v></c>)",
       {"0.035", CellKind::kNumber}},
      {"a number with 17 digits and an exponent",
       R"(<c r="E%"><v>3.5000000000000003E-2</v></c>)",
       {"3.5000000000000003E-2", CellKind::kNumber}},
      {"t=n", R"(<c r="E%" t="n"><v>12</v></c>)", {"12", CellKind::kNumber}},
      {"a shared string", R"(<c r="E%" t="s"><v>1</v></c>)", {"十元", CellKind::kText}},
      {"rich text: its runs, not its phonetic run",
       R"(<c r="E%" t="s"><v>2</v></c>)",
       {"1,000", CellKind::kText}},
      {"an inline string",
       R"(<c r="E%" t="inlineStr"><is><t> 10 元</t></is></c>)",
       {" 10 元", CellKind::kText}},
      {"inline rich text",
       R"(<c r="E%" t="inlineStr"><is><r><t>1</t></r><r><rPr><b/></rPr><t>2</t></r></is></c>)",
       {"12", CellKind::kText}},
      {"a formula's saved number",
       R"(<c r="E%"><f>H3*I3</f><v>299.16</v></c>)",
       {"299.16", CellKind::kNumber}},
      {"a formula's saved text",
       R"(<c r="E%" t="str"><f>A1&amp;""</f><v>正规</v></c>)",
       {"正规", CellKind::kText}},
      {"a formula without a saved result",
       R"(<c r="E%"><f>H3*I3</f></c>)",
       {"", CellKind::kNoSavedResult}},
      {"a formula with an empty saved value",
       R"(<c r="E%"><f>2*6</f><v></v></c>)",
       {"", CellKind::kNoSavedResult}},
      {"a text formula whose result is empty",
       R"(<c r="E%" t="str"><f>""</f><v></v></c>)",
       {"", CellKind::kText}},
      {"a boolean", R"(<c r="E%" t="b"><v>1</v></c>)", {"TRUE", CellKind::kBoolean}},
      {"a false boolean", R"(<c r="E%" t="b"><v>0</v></c>)", {"FALSE", CellKind::kBoolean}},
      {"an error",
       R"(<c r="E%" t="e"><f>1/0</f><v>#DIV/0!</v></c>)",
       {"#DIV/0!", CellKind::kError}},
      {"a date cell", R"(<c r="E%" t="d"><v>2026-11-03</v></c>)", {"2026-11-03", CellKind::kText}},
      {"an escaped carriage return",
       R"(<c r="E%" t="inlineStr"><is><t>a_x000D_b_x005F_x0041_</t></is></c>)",
       {"a\rb_x0041_", CellKind::kText}},
      {"an empty cell with a style", R"(<c r="E%" s="2"/>)", {"", CellKind::kText}},
  };
  std::string rows = HeaderRow(1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string cell = cases[i].cell;
    const std::string number = std::to_string(i + 2);
    cell.replace(cell.find('%'), 1, number);
    rows += "<row r=\"" + number + "\">" + cell + "</row>";
  }
  const WorkbookLayout layout{
      .sheets = {{"台账", SheetXml(rows)}},
      .sharedStrings = {"<t>单价</t>", "<t>十元</t>",
                        "<r><t>1,</t></r><r><rPr><b/></rPr><t>000</t></r><rPh "
                        "sb=\"0\" eb=\"1\"><t>ヨミ</t></rPh>"}};
  const RunOutcome outcome = RunWorkbook(MakeWorkbook(layout));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const ReadRow* row = Row(outcome, i + 2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(At(*row, 4), cases[i].expected);
    EXPECT_LE(row->cells.size(), 5u);
  }
}

// Rows and cells that the file leaves out, or writes without a reference, land where they
// belong; an element's prefix does not matter, nor whether the sheet is in the strict namespace.
TEST(WorkbookReading, PlacesSparseAndUnnumberedRowsAndCells) {
  const std::string rows =
      HeaderRow(2) +
      // Cells in A, C and F: B, D and E read as empty.
      R"(<row r="4"><c r="A4" t="inlineStr"><is><t>a</t></is></c><c r="C4"><v>3</v></c><c r="F4"><v>6</v></c></row>)"
      // A row without r follows row 4; its cells without r follow each other from A, and a cell
      // with r in between sets the place of the next.
      R"(<row><c t="inlineStr"><is><t>x</t></is></c><c><v>2</v></c><c r="E5"><v>5</v></c><c><v>6</v></c></row>)"
      // Row 6 is missing; row 7 closes itself.
      R"(<row r="7" spans="1:6"/>)"
      R"(<row r="9"><c r="B9"><v>1</v></c></row>)";
  const std::string prefixed =
      "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"" + std::string(kMainNamespace) +
      "\"><x:dimension ref=\"A2:F9\"/><x:sheetData>" + rows + "</x:sheetData></x:worksheet>";
  std::string prefixedRows = prefixed;
  for (const std::string element : {"row", "c", "v", "is", "t"}) {
    for (const std::string& form :
         {"<" + element + " ", "<" + element + ">", "</" + element + ">"}) {
      const std::string replacement =
          form[1] == '/' ? "</x:" + element + ">" : "<x:" + form.substr(1);
      for (std::size_t at = prefixedRows.find(form); at != std::string::npos;
           at = prefixedRows.find(form, at + replacement.size())) {
        prefixedRows.replace(at, form.size(), replacement);
      }
    }
  }
  std::string strict = SheetXml(rows, "A2:F9");
  strict.replace(strict.find(kMainNamespace), std::string_view(kMainNamespace).size(),
                 "http://purl.oclc.org/ooxml/spreadsheetml/main");
  for (const std::string& sheet : {SheetXml(rows, "A2:F9"), prefixedRows, strict}) {
    SCOPED_TRACE(sheet.substr(40, 60));
    const RunOutcome outcome = RunWorkbook(MakeWorkbook({.sheets = {{"台账", sheet}}}));
    std::vector<std::uint64_t> numbers;
    for (const ReadRow& row : outcome.rows) {
      numbers.push_back(row.number);
    }
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{2, 4, 5, 7, 9}));
    const ReadRow& sparse = *Row(outcome, 4);
    ASSERT_EQ(sparse.cells.size(), 6u);
    EXPECT_EQ(sparse.cells[0], (ReadCell{"a", CellKind::kText}));
    EXPECT_EQ(sparse.cells[1], ReadCell{});
    EXPECT_EQ(sparse.cells[2], (ReadCell{"3", CellKind::kNumber}));
    EXPECT_EQ(sparse.cells[5], (ReadCell{"6", CellKind::kNumber}));
    const ReadRow& unnumbered = *Row(outcome, 5);
    ASSERT_EQ(unnumbered.cells.size(), 6u);
    EXPECT_EQ(unnumbered.cells[0].text, "x");
    EXPECT_EQ(unnumbered.cells[1].text, "2");
    EXPECT_EQ(unnumbered.cells[2].text, "");
    EXPECT_EQ(unnumbered.cells[4].text, "5");
    EXPECT_EQ(unnumbered.cells[5].text, "6");
    EXPECT_TRUE(Row(outcome, 7)->cells.empty());
    EXPECT_EQ(At(*Row(outcome, 9), 1).text, "1");
  }
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

std::string LedgerSheet() {
  return SheetXml(HeaderRow(3) + DataRow(4, "10"), "A3:F4");
}
std::string OtherSheet() {
  return SheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>说明</t></is></c></row>)", "A1");
}

// The sheet: --sheet names it; else the active sheet when its first 20 rows hold a header;
// else the first sheet in the workbook's order that does.
TEST(WorkbookSheetChoice, TakesTheNamedTheActiveOrTheFirstSheetWithAHeader) {
  struct Case {
    const char* what;
    std::vector<SheetLayout> sheets;
    int activeTab;
    std::optional<std::string> named;
    const char* chosen;
  };
  const std::string headerOnRow20 = SheetXml(HeaderRow(20) + DataRow(21, "1"), "A20:F21");
  const std::string headerOnRow21 = SheetXml(HeaderRow(21) + DataRow(22, "1"), "A21:F22");
  const std::vector<Case> cases = {
      {"the active sheet with a header",
       {{"一月", LedgerSheet()}, {"二月", LedgerSheet()}},
       1,
       {},
       "二月"},
      {"the active sheet has none: the first that has",
       {{"说明", OtherSheet()}, {"十一月", LedgerSheet()}, {"备用", OtherSheet()}},
       2,
       {},
       "十一月"},
      {"a header on row 20 is found",
       {{"说明", OtherSheet()}, {"台账", headerOnRow20}},
       0,
       {},
       "台账"},
      {"a header on row 21 is not",
       {{"晚", headerOnRow21}, {"台账", LedgerSheet()}},
       0,
       {},
       "台账"},
      {"--sheet", {{"台账", LedgerSheet()}, {"说明", LedgerSheet()}}, 0, "说明", "说明"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkbookLayout layout;
    layout.sheets = c.sheets;
    layout.activeTab = c.activeTab;
    MemorySource source(MakeWorkbook(layout));
    MemorySink sink;
    const auto table = OpenTestWorkbook(source, sink, c.named, TheLedgersHeaderTest());
    EXPECT_EQ(ledger::DescriptionText(table->Description()),
              "工作表“" + std::string(c.chosen) + "”");
  }
  // The sheet --sheet names is searched for a header like any other: without one, it is said.
  WorkbookLayout layout;
  layout.sheets = {{"台账", LedgerSheet()}, {"说明", OtherSheet()}};
  MemorySource source(MakeWorkbook(layout));
  MemorySink sink;
  try {
    OpenTestWorkbook(source, sink, "说明", TheLedgersHeaderTest());
    ADD_FAILURE() << "opened";
  } catch (const ledger::LedgerError& error) {
    EXPECT_EQ(error.kind(), ledger::Failure::kNoHeader);
    EXPECT_EQ(error.data().sheet, "说明");
  }
}

TEST(WorkbookSheetChoice, SaysWhichSheetsThereAreWhenNoneFits) {
  WorkbookLayout layout;
  layout.sheets = {{"说明", OtherSheet()}, {"备用", OtherSheet()}};
  const std::string input = MakeWorkbook(layout);
  for (const std::optional<std::string>& named :
       {std::optional<std::string>(), std::optional<std::string>("台账")}) {
    MemorySource source(input);
    MemorySink sink;
    try {
      OpenTestWorkbook(source, sink, named, TheLedgersHeaderTest());
      ADD_FAILURE() << "opened";
    } catch (const ledger::LedgerError& error) {
      EXPECT_NE(ledger::Wording(error).find("“说明”、“备用”"), std::string::npos)
          << ledger::Wording(error);
      EXPECT_EQ(sink.bytes(), "");
    }
  }
}

}  // namespace
}  // namespace quorvane::testing
