// The run over a table given as its rows (no file, no format): what it asks of the table and
// writes through it, for the cells a workbook has and a CSV file cannot (numbers, error and
// logical values, formulas without a result), and the totals it hands over.
#include "ledger/run/run.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane::ledger {
namespace {

// A table of UTF-8 rows held in memory, which records what the run does with each.
class ListedTable final : public Table {
 public:
  struct ListedCell {
    std::string text;
    CellKind kind = CellKind::kText;
  };
  using ListedRow = std::vector<ListedCell>;

  // What became of a row: kept as it was, the header written with the announced outputs, or
  // a data row written with the run's cells (as text, and whether each is a number).
  struct Written {
    enum Way { kKept, kHeader, kRow } way = kKept;
    LedgerOutputs outputs{};
    std::vector<std::pair<std::size_t, std::string>> cells{};
    std::vector<bool> numbers{};
  };

  ListedTable(std::vector<ListedRow> rows, std::uint64_t headerRow,
              NumberStyle style = NumberStyle::kDecimalPoint)
      : rows_(std::move(rows)), headerRow_(headerRow), style_(style) {}

  Encoding encoding() const override { return Encoding::kUtf8; }
  NumberStyle numberStyle() const override { return style_; }
  std::uint64_t headerRow() const override { return headerRow_; }

  bool NextRow(TableRow& row) override {
    if (written.size() != next_) {
      ADD_FAILURE() << "row " << next_ << " was not written before the next was read";
    }
    if (next_ == rows_.size()) {
      return false;
    }
    row.number = next_ + 1;
    row.cells.clear();
    for (const ListedCell& cell : rows_[next_]) {
      row.cells.push_back({cell.text, cell.kind});
    }
    ++next_;
    return true;
  }
  void KeepRow() override { Write({.way = Written::kKept}); }
  std::size_t WriteHeader(const LedgerOutputs& outputs) override {
    Write({.way = Written::kHeader, .outputs = outputs});
    return rows_[next_ - 1].size();
  }
  void WriteRow(std::span<const OutputCell> cells) override {
    Written row{.way = Written::kRow};
    for (const OutputCell& cell : cells) {
      row.cells.emplace_back(cell.column, std::string(cell.text));
      row.numbers.push_back(cell.number);
    }
    Write(std::move(row));
  }
  bool Finish(const TotalsTable* totals) override {
    if (totals != nullptr) {
      for (std::size_t i = 0; i < totals->rowCount(); ++i) {
        std::vector<std::string> line;
        for (const OutputCell& cell : totals->Row(i)) {
          line.emplace_back(cell.text);
        }
        totalsRows.push_back(std::move(line));
      }
    }
    return totals != nullptr;
  }
  std::uint64_t bytesRead() const override { return 0; }
  TableDescription Description() const override { return {.format = FileKind::kWorkbook}; }

  std::vector<Written> written;
  std::vector<std::vector<std::string>> totalsRows;

 private:
  void Write(Written row) {
    if (written.size() + 1 != next_) {
      ADD_FAILURE() << "row " << next_ << " written twice";
    }
    written.push_back(std::move(row));
  }

  std::vector<ListedRow> rows_;
  std::uint64_t headerRow_;
  NumberStyle style_;
  std::size_t next_ = 0;
};

using ListedRow = ListedTable::ListedRow;

ListedRow Header(std::vector<std::string> extra = {}) {
  ListedRow row;
  for (const char* name : {"平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量"}) {
    row.push_back({name});
  }
  for (std::string& name : extra) {
    row.push_back({std::move(name)});
  }
  return row;
}

// A sale of 正规 商超 S1 新客户 at the price cell given, 100 of them, then `extra`.
ListedRow Sale(ListedTable::ListedCell price, std::vector<ListedTable::ListedCell> extra = {}) {
  ListedRow row = {{"正规"},   {"商超"},         {"S1"},
                   {"新客户"}, std::move(price), {"100", CellKind::kNumber}};
  row.insert(row.end(), extra.begin(), extra.end());
  return row;
}

// A price cell of each kind a workbook has, and what the run makes of it: the 个提, or the
// 提示 that says why there is none.
TEST(RunOverATable, PaysOnNumberCellsAndSaysWhyOfEveryOtherKind) {
  struct Case {
    ListedTable::ListedCell price;
    std::string result;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"10", CellKind::kNumber}, "299.16", ""},
      {{"1E1", CellKind::kNumber}, "299.16", ""},
      {{"10", CellKind::kText}, "299.16", ""},
      {{"#DIV/0!", CellKind::kError}, "", "单价是错误值：#DIV/0!"},
      {{"TRUE", CellKind::kBoolean}, "", "单价是逻辑值：TRUE"},
      {{"", CellKind::kNoSavedResult},
       "",
       "单价的公式没有可用的计算结果（在电子表格程序中按 Ctrl+Shift+F9 全部重新计算后保存）"},
      {{"", CellKind::kText}, "", "单价是空的"},
      {{"十元", CellKind::kText}, "", "单价无法识别：十元"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price.text);
    ListedTable table({Header(), Sale(c.price)}, 1);
    const LedgerSummary summary =
        RunLedger(table, {.table = {}, .groupBy = {}, .working = false, .onProgress = {}});
    ASSERT_EQ(table.written.size(), 2u);
    const ListedTable::Written& row = table.written[1];
    ASSERT_EQ(row.way, ListedTable::Written::kRow);
    // 个提 and 提示 after the header's six columns; 个提 is a number where there is one.
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_EQ(row.cells[0], std::make_pair(std::size_t{6}, c.result));
    EXPECT_EQ(row.cells[1], std::make_pair(std::size_t{7}, c.message));
    EXPECT_EQ(row.numbers, (std::vector<bool>{!c.result.empty(), false}));
    EXPECT_EQ(summary.computed, c.result.empty() ? 0u : 1u);
  }
}

// Every row is written once, the way its place asks: rows above the header, blank rows and
// total rows kept as they were, the header with the columns the run announced, each sale with
// its cells; the totals of the announced form handed to Finish, summed exactly.
TEST(RunOverATable, WritesEveryRowOnceAndHandsOverTheTotalsItAnnounced) {
  ListedTable table({{{"十一月台账"}},
                     {},
                     Header({"销售员"}),
                     Sale({"10", CellKind::kNumber}, {{"林子墨"}}),
                     {},
                     Sale({"10.5", CellKind::kNumber}, {{"林子墨"}}),
                     Sale({"#N/A", CellKind::kError}, {{"周舟"}}),
                     {{"合计"}}},
                    3);
  const LedgerSummary summary = RunLedger(table, {});
  using W = ListedTable::Written;
  std::vector<W::Way> ways;
  for (const W& row : table.written) {
    ways.push_back(row.way);
  }
  EXPECT_EQ(ways, (std::vector<W::Way>{W::kKept, W::kKept, W::kHeader, W::kRow, W::kKept, W::kRow,
                                       W::kRow, W::kKept}));
  const LedgerOutputs& outputs = table.written[2].outputs;
  EXPECT_EQ(outputs.addedColumns, (std::vector<std::string>{"个提", "提示", "明细"}));
  ASSERT_TRUE(outputs.totals.has_value());
  const std::vector<std::string> totalsHeader = {"销售员", "算出行数", "带提示行数", "个提合计"};
  EXPECT_EQ(outputs.totals->header, totalsHeader);
  // The cells go where WriteHeader said the new columns start: after the seven of the header.
  EXPECT_EQ(table.written[3].cells.at(0).first, 7u);
  ASSERT_EQ(table.totalsRows.size(), 4u);
  EXPECT_EQ(table.totalsRows[0], totalsHeader);
  EXPECT_EQ(table.totalsRows[1], (std::vector<std::string>{"林子墨", "2", "0", "613.32"}));
  EXPECT_EQ(table.totalsRows[2], (std::vector<std::string>{"周舟", "0", "1", "0"}));
  EXPECT_EQ(table.totalsRows[3], (std::vector<std::string>{"合计", "2", "1", "613.32"}));
  EXPECT_EQ(summary.rowsRead, 3u);
  EXPECT_EQ(summary.firstMessageRows, (std::vector<std::uint64_t>{7}));
  EXPECT_TRUE(summary.totalsWritten);
}

// The run reads a text cell's number as its table writes numbers: "1,000" is a thousand with a
// decimal point, and refused rather than guessed in a table of a decimal-comma locale (a
// semicolon CSV), where it could be one.
TEST(RunOverATable, ReadsTextNumbersInTheTablesStyle) {
  struct Case {
    NumberStyle style;
    std::string result;
    std::string message;
  };
  for (const Case& c : {Case{NumberStyle::kDecimalPoint, "29999.16", ""},
                        Case{NumberStyle::kDecimalComma, "", "单价无法识别：1,000"}}) {
    ListedTable table({Header(), Sale({"1,000"})}, 1, c.style);
    RunLedger(table, {.table = {}, .groupBy = {}, .working = false, .onProgress = {}});
    EXPECT_EQ(table.written[1].cells.at(0).second, c.result);
    EXPECT_EQ(table.written[1].cells.at(1).second, c.message);
  }
}

}  // namespace
}  // namespace quorvane::ledger
