// The whole run over a workbook (ProcessLedger, as the command calls it): the cells of every
// kind the rule reads, as the ledger pays on them or refuses them, and the results as cells.
#include <gtest/gtest.h>

#include <string>

#include "calc/commission.h"
#include "ledger/run/messages.h"
#include "ledger/run/run.h"
#include "tests/ledger/formats/xlsx/workbook_fixture.h"
#include "tests/ledger/formats/xlsx/zip_fixture.h"
#include "tests/ledger/memory_io.h"
#include "tests/support/table_form.h"

namespace quorvane::testing {
namespace {

std::string InlineCell(const std::string& reference, const std::string& text) {
  return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A sale under 正规·商超·S1-S3·新客户 whose 单价 (E) and 数量 (F) cells are the given XML.
std::string Sale(int row, const std::string& price, const std::string& quantity) {
  const std::string n = std::to_string(row);
  return "<row r=\"" + n + "\">" + InlineCell("A" + n, "正规") + InlineCell("B" + n, "商超") +
         InlineCell("C" + n, "S1") + InlineCell("D" + n, "新客户") + price + quantity + "</row>";
}

std::string WindowResult(const std::string& price, const std::string& quantity) {
  TableForm form("5713", Inputs(price, quantity));
  OnCalculateClicked(form);
  return form.Text(Control::编辑框4);
}

TEST(WorkbookRun, PaysOnStoredNumbersAndRefusesWhatIsNoNumber) {
  const std::string rows =
      HeaderRow(1) +
      // 0.035 stored, shown as 0.04 by its style: paid on as 0.035.
      Sale(2, R"(<c r="E2" s="1"><v>3.5000000000000003E-2</v></c>)",
           R"(<c r="F2"><v>150000</v></c>)") +
      // A formula's saved result; a price typed as text with the currency sign and commas.
      Sale(3, R"(<c r="E3"><f>1+1</f><v>10</v></c>)",
           R"(<c r="F3" t="inlineStr"><is><t>1,000</t></is></c>)") +
      Sale(4, R"(<c r="E4" t="inlineStr"><is><t>￥10.00</t></is></c>)",
           R"(<c r="F4"><v>100</v></c>)") +
      // An error value, a logical value, a formula without a saved result, an empty cell.
      Sale(5, R"(<c r="E5" t="e"><v>#DIV/0!</v></c>)", R"(<c r="F5" t="b"><v>1</v></c>)") +
      Sale(6, R"(<c r="E6"><f>A1/0</f></c>)", R"(<c r="F6" s="1"/>)");
  WorkbookLayout layout;
  layout.sheets = {{"十一月", SheetXml(rows, "A1:F6")}};
  MemorySource source(MakeWorkbook(layout));
  MemorySink sink;
  MemoryOutputs outputs(sink);
  const ledger::LedgerSummary summary = ledger::ProcessLedger(source, outputs, {});
  EXPECT_EQ(ledger::DescriptionText(summary.table), "工作表“十一月”");
  EXPECT_EQ(summary.computed, 3u);
  EXPECT_EQ(summary.withMessage, 2u);

  const auto entries = ReadZip(sink.bytes());
  const StoredEntry* sheet = FindEntry(entries, "xl/worksheets/sheet1.xml");
  ASSERT_NE(sheet, nullptr);
  const std::string& xml = sheet->content;
  const auto cell = [&](const std::string& reference) {
    const std::size_t at = xml.find("<c r=\"" + reference + "\"");
    return at == std::string::npos ? std::string() : xml.substr(at, xml.find("</c>", at) + 4 - at);
  };
  // 个提 is a number cell of the window's text for the number stored.
  EXPECT_EQ(cell("G2"), "<c r=\"G2\"><v>" + WindowResult("0.035", "150000") + "</v></c>");
  EXPECT_EQ(cell("G3"), "<c r=\"G3\"><v>" + WindowResult("10", "1000") + "</v></c>");
  EXPECT_EQ(cell("G4"), "<c r=\"G4\"><v>" + WindowResult("10", "100") + "</v></c>");
  EXPECT_EQ(cell("G5"), "");
  EXPECT_NE(cell("H5").find(">单价是错误值：#DIV/0!；数量是逻辑值：TRUE<"), std::string::npos)
      << cell("H5");
  EXPECT_NE(cell("H6").find(">单价的公式没有可用的计算结果（在电子表格程序中按 Ctrl+Shift+F9 "
                            "全部重新计算后保存）"),
            std::string::npos)
      << cell("H6");
  EXPECT_NE(cell("H6").find("；数量是空的<"), std::string::npos) << cell("H6");
  // The working of a row the rule computed, in its own inline string.
  EXPECT_NE(cell("I2").find(">正规·商超·S1-S3·新客户：(0.035 - 0.028) × 150000 × 0.3 = 315<"),
            std::string::npos)
      << cell("I2");
}

}  // namespace
}  // namespace quorvane::testing
