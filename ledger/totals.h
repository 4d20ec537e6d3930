#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/decimal_sum.h"
#include "ledger/table.h"
#include "ledger/text/encoding.h"

namespace quorvane::ledger {

// The header line of the totals, in the table's encoding: the column the rows are grouped by
// (`groupColumn`, in that encoding; 销售员 when empty), then 算出行数, 带提示行数, 个提合计.
std::vector<std::string> TotalsHeader(Encoding encoding, std::string_view groupColumn);

// Each salesperson's total (汇总) over a ledger: one line per salesperson in the order of first
// appearance with the rows computed, the rows with a 提示 and the exact sum of the 个提, then the
// line 合计 over all of them. Rows without a name are totalled under （无）.
class Totals {
 public:
  // `groupColumn` names the first column, in the table's encoding: the name of the column the
  // rows are grouped by (销售员 when empty).
  explicit Totals(Encoding encoding, std::string groupColumn = {});
  Totals(const Totals&) = delete;
  Totals& operator=(const Totals&) = delete;

  // Counts one data row for its salesperson. `name` is the row's salesperson cell in the table's
  // encoding, trimmed as every cell is; `computed` says that the row got its 个提 and no 提示,
  // and `commission` is that 个提 text as written. A computed row whose text is not a finite
  // number ("1.#INF") is counted as a row with a 提示: it cannot be summed. A row with a 提示 is
  // counted and never summed. An empty name counts under （无）.
  void AddRow(std::string_view name, bool computed, std::string_view commission);

  // Named salespeople so far (the line （无） is none).
  std::size_t salespeople() const noexcept { return people_.size() - (unnamed_ != kNone ? 1 : 0); }
  // The sum of every computed row's 个提, in full plain decimal (ASCII, as in either encoding).
  std::string GrandTotal() const;

  // The totals as a table in the table's encoding: the header 销售员 (or the column grouped by),
  // 算出行数, 带提示行数, 个提合计, a line per salesperson and the line 合计. Counts are number
  // cells; a sum is one when it survives the trip through a double
  // (DecimalSum::RoundTripsThroughDouble), and text otherwise. The table's texts belong to this
  // object and stay valid until the next call.
  const TotalsTable& Table();

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Person {
    std::string name;
    std::uint64_t computed = 0;
    std::uint64_t withMessage = 0;
    DecimalSum sum;
  };

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>{}(name);
    }
  };

  Person& Find(std::string_view name);
  // Keeps a text for the table and adds a cell that shows it.
  void AddCell(TotalsTable::Row& row, std::string text, bool number);

  Encoding encoding_;
  std::vector<std::string> header_;
  std::string noName_;  // （无）
  std::vector<Person> people_;
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
  std::size_t unnamed_ = kNone;
  std::size_t last_ = kNone;       // the person of the row before: rows often come in runs
  std::deque<std::string> texts_;  // what the table's cells show; a deque never moves them
  TotalsTable table_;
};

}  // namespace quorvane::ledger
