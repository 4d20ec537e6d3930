#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/run/decimal_sum.h"
#include "ledger/table/table.h"
#include "ledger/text/encoding.h"

namespace quorvane::ledger {

// The header line of the totals, in the table's encoding: the column the rows are grouped by
// (`groupColumn`, in that encoding), then 算出行数, 带提示行数, 个提合计; with the header lines
// that earlier versions wrote.
TotalsOutline OutlineOfTotals(Encoding encoding, std::string_view groupColumn);

// Bounds of the totals, so that a ledger grouped by a column whose every row differs cannot
// take memory without end: as many groups as a sheet has rows for (the header and 合计 take
// two), and their names' bytes. A group's sum that needs more than about 36 digits takes a
// DecimalSum of its own; those are bounded too.
inline constexpr std::size_t kMaxGroups = 1'048'574;
inline constexpr std::size_t kMaxGroupNameBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxWideSums = 8192;

// The totals (汇总) over a ledger, by the values of one column (销售员 by default): one line per
// group in the order of first appearance with the rows computed, the rows with a 提示 and the
// exact sum of the 个提, then the line 合计 over all of them. Rows with an empty cell are
// totalled under （无）. Each group takes a few dozen bytes besides its name: the names in
// blocks that never move, a table of indexes to find them, and each sum as a 128-bit count of
// 10^-18 until it needs more.
class Totals final : public TotalsTable {
 public:
  // `groupColumn` names the first column, in the table's encoding: the name of the column the
  // rows are grouped by.
  Totals(Encoding encoding, std::string groupColumn);
  Totals(const Totals&) = delete;
  Totals& operator=(const Totals&) = delete;
  ~Totals();

  // Counts one data row for its group. `name` is the row's cell in the table's encoding,
  // trimmed as every cell is; `computed` says that the row got its 个提 and no 提示, and
  // `commission` is that 个提 text as written. A computed row whose text is not a finite number
  // ("1.#INF") is counted as a row with a 提示: it cannot be summed. A row with a 提示 is
  // counted and never summed. An empty name counts under （无）. Throws LedgerError past the
  // bounds above.
  void AddRow(std::string_view name, bool computed, std::string_view commission);

  // Named groups so far (the line （无） is none).
  std::size_t groups() const noexcept { return groups_.size() - (unnamed_ != kNone ? 1 : 0); }
  // The sum of every computed row's 个提, in full plain decimal (ASCII, as in either encoding).
  std::string GrandTotal() const;

  // TotalsTable: the header, a line per group and the line 合计. Counts are number cells; a sum
  // is one when it survives the trip through a double (DecimalSum::RoundTripsThroughDouble),
  // and text otherwise.
  std::size_t rowCount() const override { return groups_.size() + 2; }
  std::span<const OutputCell> Row(std::size_t index) const override;

 private:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
  __extension__ typedef __int128 Fixed;  // a sum in units of 10^-18

  struct Group {
    const char* name;
    std::uint32_t nameSize;
    std::uint32_t wide;  // index into wideSums_ + 1 once the sum outgrew `fixed`, else 0
    std::uint64_t computed;
    std::uint64_t withMessage;
    Fixed fixed;
  };

  std::uint32_t Find(std::string_view name);
  // Makes a new group; throws LedgerError past kMaxGroups.
  std::uint32_t NewGroup(const char* name, std::size_t size);
  std::string_view NameOf(const Group& group) const noexcept {
    return {group.name, group.nameSize};
  }
  const char* KeepName(std::string_view name);
  void Rehash();
  // Adds a 个提 text to a group's sum; false when it is not a finite decimal number.
  bool AddToSum(Group& group, std::string_view commission);
  DecimalSum SumOf(const Group& group) const;
  std::span<const OutputCell> Line(std::string name, std::uint64_t computed,
                                   std::uint64_t withMessage, const DecimalSum& sum) const;

  Encoding encoding_;
  std::vector<std::string> header_;
  std::string noName_;  // （无）
  std::string groupColumn_;
  std::deque<Group> groups_;          // a deque: a million groups grow without being copied
  std::vector<std::uint32_t> slots_;  // group index + 1 by hash, 0 for an empty slot
  std::vector<std::unique_ptr<char[]>> nameBlocks_;
  std::size_t blockUsed_ = 0;
  std::size_t blockSize_ = 0;
  std::size_t nameBytes_ = 0;
  std::vector<DecimalSum> wideSums_;
  std::uint32_t unnamed_ = kNone;
  std::uint32_t last_ = kNone;  // the group of the row before: rows often come in runs
  // The row Row made last: its texts and its cells.
  mutable std::array<std::string, 4> texts_;
  mutable std::array<OutputCell, 4> cells_;
};

}  // namespace quorvane::ledger
