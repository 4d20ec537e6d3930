// What a ledger row costs besides reading and writing it: the window's calculation alone, the
// same run keeping its record, and the working (明细) written from that record in either
// encoding; the exact totals per salesperson. The rows are like the ones bench/ledger/
// ledger_bench.py generates: prices with cents, the usual quantities, team commissions on S4-S7.

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "calc/commission.h"
#include "calc/numeric_text.h"
#include "ledger/run/decimal_sum.h"
#include "ledger/run/totals.h"
#include "ledger/run/working.h"

namespace quorvane::ledger {
namespace {

struct Row {
  std::array<bool, 4> firstOption;  // 正规, 商超, S1-S3, 新客户
  std::string price, quantity, team;
  std::string salesperson;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    static const char* const kPeople[] = {"周晓岚", "林子墨", "郑雨桐", "何嘉树",
                                          "宋知远", "顾念安", "沈若溪", "陆清和"};
    std::mt19937_64 random(936);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<Row> result;
    for (int i = 0; i < 4096; ++i) {
      Row row;
      row.firstOption = {below(2) == 0, below(2) == 0, below(9) < 4, below(2) == 0};
      row.price = below(10) < 7 ? std::to_string(2 + below(8)) + "." + std::to_string(below(100))
                                : "0.0" + std::to_string(30 + below(70));
      static const unsigned kQuantities[] = {100, 500, 1000, 2000, 5000, 10000, 20000};
      row.quantity = std::to_string(below(8) == 7 ? 1 + below(99999) : kQuantities[below(7)]);
      row.team = row.firstOption[2] ? "" : std::to_string(below(501));
      row.salesperson = kPeople[below(8)];
      result.push_back(std::move(row));
    }
    return result;
  }();
  return rows;
}

// A form answering from one row, as cheaply as possible.
class RowForm final : public FormAccess {
 public:
  void Start(const Row& row) { row_ = &row; }

  bool IsChecked(Control radioButton) override {
    switch (radioButton) {
      case role::kRegularPlatform:
        return row_->firstOption[0];
      case role::kBigFourPlatform:
        return !row_->firstOption[0];
      case role::kSupermarketMessages:
        return row_->firstOption[1];
      case role::kIndustryMessages:
        return !row_->firstOption[1];
      case role::kLevelS1ToS3:
        return row_->firstOption[2];
      case role::kLevelS4ToS7:
        return !row_->firstOption[2];
      case role::kNewCustomer:
        return row_->firstOption[3];
      default:
        return !row_->firstOption[3];
    }
  }
  std::string GetText(Control editBox) override {
    switch (editBox) {
      case role::kUnitPrice:
        return row_->price;
      case role::kQuantity:
        return row_->quantity;
      default:
        return row_->team;
    }
  }
  void SetText(Control, std::string_view text) override { result_ = text; }
  int ShowMessage(std::string_view, unsigned, std::string_view) override { return 0; }

  std::string_view result() const { return result_; }

 private:
  const Row* row_ = nullptr;
  std::string_view result_;
};

void SetRows(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The calculation alone, as the ledger runs it with 明细 off.
void BM_Calculate(benchmark::State& state) {
  const auto& rows = Rows();
  RowForm form;
  std::size_t i = 0;
  for (auto _ : state) {
    form.Start(rows[i++ % rows.size()]);
    OnCalculateClicked(form);
    benchmark::DoNotOptimize(form.result().data());
  }
  SetRows(state);
}
BENCHMARK(BM_Calculate);

// The same run keeping its record, and the working written from it into a cell that is reused
// row after row, as the ledger's output buffer is.
void BM_CalculateWithWorking(benchmark::State& state) {
  const auto encoding = state.range(0) == 0 ? Encoding::kUtf8 : Encoding::kGbk;
  const auto& rows = Rows();
  RowForm form;
  WorkingWriter writer(encoding);
  CommissionWorking working;
  std::string cell;
  std::size_t i = 0;
  for (auto _ : state) {
    form.Start(rows[i++ % rows.size()]);
    OnCalculateClicked(form, &working);
    cell.clear();
    writer.Append(working, cell);
    benchmark::DoNotOptimize(cell.data());
  }
  SetRows(state);
}
BENCHMARK(BM_CalculateWithWorking)->ArgName("gbk")->Arg(0)->Arg(1);

// The calculation and the row's place in the totals: its salesperson found, its 个提 added
// exactly.
void BM_CalculateWithTotals(benchmark::State& state) {
  const auto& rows = Rows();
  RowForm form;
  Totals totals(Encoding::kUtf8, "销售员");
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& row = rows[i++ % rows.size()];
    form.Start(row);
    OnCalculateClicked(form);
    totals.AddRow(row.salesperson, true, form.result());
  }
  benchmark::DoNotOptimize(totals.GrandTotal());
  SetRows(state);
}
BENCHMARK(BM_CalculateWithTotals);

// Exact addition alone, over the results of the rows above.
void BM_DecimalSumAdd(benchmark::State& state) {
  std::vector<std::string> texts;
  RowForm form;
  for (const Row& row : Rows()) {
    form.Start(row);
    OnCalculateClicked(form);
    texts.emplace_back(form.result());
  }
  DecimalSum sum;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sum.Add(texts[i++ % texts.size()]));
  }
  benchmark::DoNotOptimize(sum.Text());
  SetRows(state);
}
BENCHMARK(BM_DecimalSumAdd);

}  // namespace
}  // namespace quorvane::ledger
