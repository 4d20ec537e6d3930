#include <gtest/gtest.h>

#include "ledger/table/table.h"
#include "tests/ledger/formats/xlsx/workbook_fixture.h"

namespace quorvane::testing {
namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Inline(const std::string& reference, const std::string& text,
                   const std::string& style = "") {
  return "<c r=\"" + reference + "\"" + (style.empty() ? "" : " s=\"" + style + "\"") +
         " t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A month's ledger as a clerk keeps it: a merged title row above the header, a styled last
// header cell, a blank row, a price that is not a number; beside it a second sheet, the styles,
// the shared strings, a macro part stored without compression and a comment part.
const std::string kLedgerRows =
    R"(<row r="1" ht="24" customHeight="1"><c r="A1" s="2" t="s"><v>0</v></c></row>)" +
    Replaced(HeaderRow(2, {"备注"}), "<c r=\"G2\"", "<c r=\"G2\" s=\"2\"") + DataRow(3, "10") +
    R"(<row r="4" spans="1:7"/>)" +
    Replaced(DataRow(5, "0"), "<c r=\"E5\"><v>0</v></c>", Inline("E5", "十元"));
const std::string kLedgerSheet = SheetXml(
    kLedgerRows, "A1:G5", R"(<mergeCells count="1"><mergeCell ref="A1:G1"/></mergeCells>)");

WorkbookLayout LedgerWorkbook() {
  WorkbookLayout layout;
  layout.sheets = {
      {"说明", SheetXml(R"(<row r="1"><c r="A1"><f>台账!H3*2</f><v>20</v></c></row>)", "A1")},
      {"台账", kLedgerSheet}};
  layout.activeTab = 1;
  layout.sharedStrings = {"<t>十一月销售台账</t>"};
  layout.extraParts = {
      {.name = "xl/vbaProject.bin",
       .content = std::string("\xD0\xCF\x11\xE0 macros", 11),
       .deflate = false},
      {.name = "xl/comments1.xml", .content = "<comments/>", .dosDate = 0x4A210000},
      {.name = "docProps/app.xml", .content = "<Properties/>"}};
  return layout;
}

// The ledger sheet after a run: the new cells where they go and the dimension widened, every
// other byte as it was.
std::string ExpectedLedgerSheet() {
  std::string sheet =
      Replaced(kLedgerSheet, "<dimension ref=\"A1:G5\"/>", "<dimension ref=\"A1:I5\"/>");
  sheet = Replaced(sheet, "<is><t>备注</t></is></c></row>",
                   "<is><t>备注</t></is></c>" + Inline("H2", "个提", "2") +
                       Inline("I2", "提示", "2") + "</row>");
  sheet = Replaced(sheet, "<c r=\"F3\"><v>100</v></c></row>",
                   "<c r=\"F3\"><v>100</v></c><c r=\"H3\"><v>10</v></c></row>");
  return Replaced(sheet, "<c r=\"F5\"><v>100</v></c></row>",
                  "<c r=\"F5\"><v>100</v></c>" + Inline("I5", "单价不是数字") + "</row>");
}

TEST(WorkbookWriting, ChangesTheLedgerSheetOnlyWhereTheResultsGo) {
  const std::string input = MakeWorkbook(LedgerWorkbook());
  const RunOutcome outcome = RunWorkbook(input);
  EXPECT_EQ(outcome.description, "工作表“台账”");

  const auto before = ReadZip(input);
  const auto after = ReadZip(outcome.output);
  ASSERT_EQ(after.size(), before.size());
  for (const StoredEntry& original : before) {
    SCOPED_TRACE(original.name);
    const StoredEntry* written = FindEntry(after, original.name);
    ASSERT_NE(written, nullptr);
    if (original.name == "xl/worksheets/sheet2.xml") {
      EXPECT_EQ(written->content, ExpectedLedgerSheet());
      EXPECT_EQ(written->dosDate, original.dosDate);
      continue;
    }
    // Copied without being inflated again: the same packed bytes, method, CRC and date.
    EXPECT_EQ(written->packed, original.packed);
    EXPECT_EQ(written->method, original.method);
    EXPECT_EQ(written->crc, original.crc);
    EXPECT_EQ(written->dosDate, original.dosDate);
  }
}

// A second run over an output finds 个提 and 提示 in its header and fills them in place: the
// same workbook, byte for byte, with or without totals.
TEST(WorkbookWriting, SecondRunOverItsOutputGivesTheSameBytes) {
  ListedTotals totals;
  totals.rows = {{{0, "销售类型", false},
                  {1, "算出行数", false},
                  {2, "带提示行数", false},
                  {3, "个提合计", false}},
                 {{0, "S1", false}, {1, "1", true}, {2, "0", true}, {3, "10", true}}};
  const std::vector<const ledger::TotalsTable*> variants = {nullptr, &totals};
  for (const ledger::TotalsTable* withTotals : variants) {
    SCOPED_TRACE(withTotals != nullptr ? "with totals" : "without totals");
    const RunOutcome first = RunWorkbook(MakeWorkbook(LedgerWorkbook()), {}, withTotals);
    const RunOutcome second = RunWorkbook(first.output, {}, withTotals);
    EXPECT_EQ(second.output, first.output);
  }
}

// Where the header has 个提 among its columns, the results replace the cells there (keeping
// their style), go among the row's cells in column order, or remove a cell whose new text is
// empty; a row written as <row/> gets an end tag.
TEST(WorkbookWriting, FillsResultColumnsInsideTheRowsCells) {
  const std::string rows =
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>平台类型</t></is></c><c r="B1" t="inlineStr"><is><t>短信类型</t></is></c>)"
      R"(<c r="C1" t="inlineStr"><is><t>销售类型</t></is></c><c r="D1" t="inlineStr"><is><t>个提</t></is></c>)"
      R"(<c r="E1" t="inlineStr"><is><t>客户类型</t></is></c><c r="F1" t="inlineStr"><is><t>单价</t></is></c>)"
      R"(<c r="G1" t="inlineStr"><is><t>数量</t></is></c><c r="H1" t="inlineStr"><is><t>提示</t></is></c></row>)"
      R"(<row r="2"><c r="A2"><v>1</v></c><c r="D2" s="3" t="s"><v>0</v></c><c r="F2"><v>7</v></c><c r="H2"><v>1</v></c></row>)"
      R"(<row r="3"><c r="A3"><v>1</v></c><c r="F3"><v>8</v></c></row>)"
      R"(<row r="4"/>)";
  const auto rule = [](const ledger::TableRow& row,
                       std::size_t) -> std::vector<std::pair<std::string, bool>> {
    switch (row.number) {
      case 2:
        return {{"70", true}, {"", false}};
      case 3:
        return {{"", false}, {"说明 <&>", false}};
      default:
        return {{"9", true}, {" 前后有空格 ", false}};
    }
  };
  WorkbookLayout layout;
  layout.sheets = {{"台账", SheetXml(rows, "A1:H4")}};
  layout.sharedStrings = {"<t>旧的</t>"};
  const RunOutcome outcome = RunWorkbook(MakeWorkbook(layout), {}, nullptr, rule);
  const auto entries = ReadZip(outcome.output);
  const StoredEntry* sheet = FindEntry(entries, "xl/worksheets/sheet1.xml");
  ASSERT_NE(sheet, nullptr);
  std::string expected = Replaced(SheetXml(rows, "A1:H4"), R"(<c r="D2" s="3" t="s"><v>0</v></c>)",
                                  R"(<c r="D2" s="3"><v>70</v></c>)");
  expected = Replaced(expected, R"(<c r="H2"><v>1</v></c>)", "");
  expected = Replaced(expected, R"(<row r="3"><c r="A3"><v>1</v></c><c r="F3"><v>8</v></c></row>)",
                      R"(<row r="3"><c r="A3"><v>1</v></c><c r="F3"><v>8</v></c>)" +
                          Inline("H3", "说明 &lt;&amp;&gt;") + "</row>");
  expected = Replaced(
      expected, R"(<row r="4"/>)",
      R"(<row r="4"><c r="D4"><v>9</v></c><c r="H4" t="inlineStr"><is><t xml:space="preserve"> 前后有空格 </t></is></c></row>)");
  EXPECT_EQ(sheet->content, expected);
}

// A sheet without a dimension: the new columns go after every cell up to the header (a title
// row's included); a cell further right below the header is not in their way and stays.
TEST(WorkbookWriting, PlacesNewColumnsAfterEveryCellUpToTheHeaderWithoutADimension) {
  struct Case {
    const char* what;
    std::string firstRow;
    std::string lastRow;
    const char* firstNew;
  };
  const std::vector<Case> cases = {
      {"the header's own columns", "", "", "G"},
      {"a cell far right below the header", "", R"(<row r="9"><c r="K9"><v>1</v></c></row>)", "G"},
      {"a title cell far right above the header", R"(<row r="1"><c r="K1"><v>1</v></c></row>)", "",
       "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int header = c.firstRow.empty() ? 1 : 2;
    const std::string rows = c.firstRow + HeaderRow(header) + DataRow(header + 1, "5") + c.lastRow;
    const RunOutcome outcome =
        RunWorkbook(MakeWorkbook({.sheets = {{"台账", SheetXml(rows, "")}}}));
    const auto entries = ReadZip(outcome.output);
    const StoredEntry* sheet = FindEntry(entries, "xl/worksheets/sheet1.xml");
    ASSERT_NE(sheet, nullptr);
    const std::string firstNew = c.firstNew;
    EXPECT_NE(sheet->content.find(Inline(firstNew + std::to_string(header), "个提")),
              std::string::npos);
    EXPECT_NE(
        sheet->content.find("<c r=\"" + firstNew + std::to_string(header + 1) + "\"><v>5</v></c>"),
        std::string::npos);
    EXPECT_EQ(sheet->content.find("<c r=\"K9\"><v>1</v></c>") != std::string::npos,
              !c.lastRow.empty());
  }
}

// The totals go into a new sheet 汇总 right after the ledger sheet: its part, its entry in the
// workbook (sheets after it, the active tab and sheet-local names moved on by one), its
// relationship and content type. A sheet of that name that is not ours makes it 汇总 (2).
TEST(WorkbookWriting, AddsTheTotalsAsASheetAfterTheLedger) {
  ListedTotals totals;
  totals.rows = {{{0, "销售类型", false},
                  {1, "算出行数", false},
                  {2, "带提示行数", false},
                  {3, "个提合计", false}},
                 {{0, "S1", false}, {1, "1", true}, {2, "0", true}, {3, "314.16", true}}};
  WorkbookLayout layout;
  layout.sheets = {{"台账", SheetXml(HeaderRow(1) + DataRow(2, "10"), "A1:F2")},
                   {"汇总", SheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "A1")},
                   {"其他", SheetXml("", "")}};
  layout.activeTab = 2;
  layout.definedNames =
      R"(<definedName name="a" localSheetId="0">台账!A1</definedName><definedName name="b" localSheetId="2">其他!A1</definedName>)";
  const RunOutcome outcome = RunWorkbook(MakeWorkbook(layout), {}, &totals);
  EXPECT_TRUE(outcome.totalsWritten);
  const auto entries = ReadZip(outcome.output);
  const StoredEntry* workbook = FindEntry(entries, "xl/workbook.xml");
  ASSERT_NE(workbook, nullptr);
  EXPECT_NE(
      workbook->content.find(
          R"x(<sheet name="台账" sheetId="1" r:id="rId1"/><sheet name="汇总 (2)" sheetId="4" r:id="rId5"/><sheet name="汇总")x"),
      std::string::npos)
      << workbook->content;
  EXPECT_NE(workbook->content.find(R"(activeTab="3")"), std::string::npos);
  EXPECT_NE(workbook->content.find(R"(<definedName name="a" localSheetId="0">)"),
            std::string::npos);
  EXPECT_NE(workbook->content.find(R"(<definedName name="b" localSheetId="3">)"),
            std::string::npos);
  const StoredEntry* relationships = FindEntry(entries, "xl/_rels/workbook.xml.rels");
  ASSERT_NE(relationships, nullptr);
  EXPECT_NE(
      relationships->content.find(
          R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet4.xml"/></Relationships>)"),
      std::string::npos);
  const StoredEntry* types = FindEntry(entries, "[Content_Types].xml");
  ASSERT_NE(types, nullptr);
  EXPECT_NE(
      types->content.find(
          R"(<Override PartName="/xl/worksheets/sheet4.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)"),
      std::string::npos);
  const StoredEntry* sheet = FindEntry(entries, "xl/worksheets/sheet4.xml");
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(
      sheet->content.find(
          R"(<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">S1</t></is></c><c r="B2"><v>1</v></c><c r="C2"><v>0</v></c><c r="D2"><v>314.16</v></c></row>)"),
      std::string::npos);
  // Its columns are wide enough to show every text and digit whole.
  EXPECT_NE(sheet->content.find(R"(<col min="3" max="3" width="12" customWidth="1"/>)"),
            std::string::npos)
      << sheet->content;
  // The user's own 汇总 stays as it was.
  EXPECT_EQ(FindEntry(entries, "xl/worksheets/sheet2.xml")->content, layout.sheets[1].xml);

  // A second run recognises its own totals sheet by its header and replaces it in place.
  totals.rows[1][3].text = "628.32";
  const RunOutcome second = RunWorkbook(outcome.output, {}, &totals);
  const auto secondEntries = ReadZip(second.output);
  ASSERT_EQ(secondEntries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(secondEntries[i].name, entries[i].name);
  }
  EXPECT_EQ(FindEntry(secondEntries, "xl/workbook.xml")->content, workbook->content);
  EXPECT_NE(FindEntry(secondEntries, "xl/worksheets/sheet4.xml")->content.find("<v>628.32</v>"),
            std::string::npos);
}

// Totals with a column more than an earlier version wrote: the earlier version's 汇总 sheet is
// still known as the ledger's own by the header it was written with, and replaced in place.
TEST(WorkbookWriting, ReplacesTheTotalsThatAnEarlierVersionWrote) {
  class WiderTotals final : public ledger::HeaderTest {
   public:
    ledger::HeaderVerdict Examine(const ledger::TableRow& row,
                                  ledger::Encoding encoding) const override {
      ledger::HeaderVerdict verdict = GroupedBySalesLevel().Examine(row, encoding);
      if (verdict.outputs.totals) {
        ledger::TotalsOutline& totals = *verdict.outputs.totals;
        totals.earlierHeaders = {totals.header};
        totals.header.push_back("平均个提");
      }
      return verdict;
    }
  };
  ListedTotals earlier;
  earlier.rows = {{{0, "销售类型", false},
                   {1, "算出行数", false},
                   {2, "带提示行数", false},
                   {3, "个提合计", false}},
                  {{0, "S1", false}, {1, "1", true}, {2, "0", true}, {3, "314.16", true}}};
  WorkbookLayout layout;
  layout.sheets = {{"台账", SheetXml(HeaderRow(1) + DataRow(2, "10"), "A1:F2")}};
  const RunOutcome first = RunWorkbook(MakeWorkbook(layout), {}, &earlier);
  const auto firstEntries = ReadZip(first.output);

  ListedTotals wider = earlier;
  wider.rows[0].push_back({4, "平均个提", false});
  wider.rows[1].push_back({4, "314.16", true});
  const WiderTotals header;
  const RunOutcome second = RunWorkbook(first.output, {}, &wider, nullptr, 1 << 20, &header);
  const auto secondEntries = ReadZip(second.output);
  ASSERT_EQ(secondEntries.size(), firstEntries.size());
  for (std::size_t i = 0; i < firstEntries.size(); ++i) {
    EXPECT_EQ(secondEntries[i].name, firstEntries[i].name);
  }
  EXPECT_EQ(FindEntry(secondEntries, "xl/workbook.xml")->content,
            FindEntry(firstEntries, "xl/workbook.xml")->content);
  EXPECT_NE(FindEntry(secondEntries, "xl/worksheets/sheet2.xml")->content.find("平均个提"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

// A copied entry keeps its extra fields (a timestamp, anything unknown, even a record cut
// short), all but a ZIP64 record, which the writer makes itself where the sizes need one.
TEST(WorkbookWriting, KeepsExtraFieldsButTheirZip64Record) {
  const std::string timestamp("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  const std::string zip64("\x01\x00\x08\x00\x10\x00\x00\x00\x00\x00\x00\x00", 12);
  const std::string cutShort("\x34\x12\x09\x00\x01\x02", 6);
  struct Case {
    const char* what;
    std::string extra;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"a timestamp", timestamp, timestamp},
      {"a ZIP64 record between two others", timestamp + zip64 + timestamp, timestamp + timestamp},
      {"a record that runs past the end", timestamp + cutShort, timestamp + cutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkbookLayout layout;
    layout.sheets = {{"台账", SheetXml(HeaderRow(1) + DataRow(2, "1"), "A1:F2")}};
    layout.extraParts = {{.name = "xl/media/image1.png", .content = "picture", .extra = c.extra}};
    const RunOutcome outcome = RunWorkbook(MakeWorkbook(layout));
    const auto entries = ReadZip(outcome.output);
    const StoredEntry* picture = FindEntry(entries, "xl/media/image1.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->centralExtra, c.kept);
    EXPECT_EQ(picture->content, "picture");
  }
}

}  // namespace
}  // namespace quorvane::testing
