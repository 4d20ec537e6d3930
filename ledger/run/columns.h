#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/table/table.h"
#include "ledger/text/encoding.h"

namespace quorvane::ledger {

// The column the totals are grouped by when --group-by names none.
inline constexpr std::string_view kDefaultGroupColumn = "销售员";

// The ledger's columns: the four selections and three numbers the rule reads, the three the
// run writes, and the one whose names the totals are grouped by.
enum class Column : std::uint8_t {
  kPlatformType,    // 平台类型
  kMessageType,     // 短信类型
  kSalesLevel,      // 销售类型
  kCustomerType,    // 客户类型
  kUnitPrice,       // 单价
  kQuantity,        // 数量
  kTeamCommission,  // 团提: may be missing, then an S4-S7 row reads an empty cell
  kResult,          // 个提
  kNote,            // 提示
  kWorking,         // 明细
  kGroup,           // the column the totals are grouped by: 销售员, or the one --group-by names
};
inline constexpr std::size_t kColumnCount = 11;

// True for the columns every ledger must have.
constexpr bool IsRequired(Column column) noexcept {
  return column <= Column::kQuantity;
}

// The ledger's own words in one encoding: the texts it looks for in cells, made once per run.
struct LedgerTexts {
  // `groupBy` is the UTF-8 name of the column the totals are grouped by (销售员 by default).
  explicit LedgerTexts(Encoding fileEncoding, std::string_view groupBy = kDefaultGroupColumn);

  const std::string& Name(Column column) const noexcept {
    return names[static_cast<std::size_t>(column)];
  }

  Encoding encoding;
  std::array<std::string, kColumnCount> names;
  // Selection values.
  std::string regular, bigFour, supermarket, industry, newCustomer, existingCustomer;
  // White space besides ASCII's: the ideographic space, and in UTF-8 the no-break space that
  // text pasted from a web page brings along (code page 936 has none).
  std::string ideographicSpace, noBreakSpace;
  // Words a total row holds.
  std::array<std::string, 3> totalWords;  // 合计, 总计, 小计
  std::string fullWidthColon;
};

// The cell's text without the white space around it: ASCII spaces, tabs and line breaks, the
// ideographic space and (UTF-8) the no-break space.
std::string_view TrimCell(std::string_view text, const LedgerTexts& texts) noexcept;

// Where each column is in the header: its index from the first column, or none.
class ColumnPlaces {
 public:
  std::optional<std::size_t> At(Column column) const noexcept {
    const std::size_t at = at_[static_cast<std::size_t>(column)];
    return at == kNone ? std::nullopt : std::optional<std::size_t>(at);
  }
  void Set(Column column, std::size_t index) noexcept {
    at_[static_cast<std::size_t>(column)] = index;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::array<std::size_t, kColumnCount> at_ = [] {
    std::array<std::size_t, kColumnCount> none{};
    none.fill(kNone);
    return none;
  }();
};

// What a header row says: where the ledger's columns are, which required ones it lacks, and
// the first column it names twice (a second 单价: which one would be paid on?).
struct HeaderMatch {
  ColumnPlaces places;
  std::vector<Column> missing;  // in the order of the columns
  std::optional<Column> duplicate;
  std::size_t duplicateAt = 0;  // the index of its second cell
};

// A header cell names a column when its text, without the white space around it and a
// trailing ":" or "：" (a header copied from the window's labels, "单价："), is the column's
// name.
HeaderMatch MatchHeader(const TableRow& row, const LedgerTexts& texts);

// The output columns a header lacks, which the run adds after the table's own columns in this
// order: 个提, 提示 and, when the working is written, 明细.
std::vector<Column> AddedColumns(const ColumnPlaces& places, bool working);
// What the run announces for a header (in the table's encoding): those columns' names, and the
// totals when the header has the column they are grouped by. The header test and the run
// both announce it from here, so that what a format planned for is what the run writes.
LedgerOutputs AnnouncedOutputs(const ColumnPlaces& places, const LedgerTexts& texts, bool working);

// The UTF-8 name of a column the rule reads.
std::string_view ColumnName(Column column) noexcept;

// The header test the formats use to find the ledger in a file, in either encoding.
class LedgerHeaderTest final : public HeaderTest {
 public:
  LedgerHeaderTest(std::string groupBy, bool working)
      : groupBy_(std::move(groupBy)), working_(working) {}
  HeaderVerdict Examine(const TableRow& row, Encoding encoding) const override;

 private:
  const LedgerTexts& Texts(Encoding encoding) const;

  std::string groupBy_;
  bool working_;
  mutable std::optional<LedgerTexts> gbk_, utf8_;
};

}  // namespace quorvane::ledger
