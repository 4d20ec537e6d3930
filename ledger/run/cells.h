#pragma once

#include <string>
#include <string_view>

#include "ledger/run/columns.h"
#include "ledger/table/table.h"

namespace quorvane::ledger {

// What a selection cell says about its group: nothing selected, the group's first or second
// option, or a value that is neither.
enum class Selection { kNone, kFirst, kSecond, kUnknown };

// 平台类型: 正规 or 四大; 短信类型: 商超 or 行业; 销售类型: the band S1-S3 or S4-S7 or a level S1
// to S7, in either case; 客户类型: 新客户 or 老客户. White space around the value is ignored;
// an empty cell selects nothing; anything else, a workbook's number, logical or error value
// included, is unknown.
Selection ReadSelection(const Cell& cell, Column column, const LedgerTexts& texts) noexcept;

// Why a cell the rule reads cannot be paid on.
enum class CellProblem {
  kNone,
  kNotRecognised,  // not a number, or not a known selection
  kEmpty,          // a number cell with nothing in it but white space
  kOutOfRange,     // a number beyond the double range (1e400)
  kErrorValue,     // a workbook's #DIV/0!, #N/A, ...
  kLogicalValue,   // a workbook's TRUE or FALSE
  kNoSavedResult,  // a workbook's formula whose result the file does not hold
};
inline constexpr std::size_t kCellProblemCount = 7;  // kNone to kNoSavedResult

// A number cell as the rule is given it: the number's text in plain ASCII ("-10.00" for the
// cell "-￥10.00", "1200000" for "1,200,000", "12" for "１２元"), or the problem.
struct NumberCell {
  CellProblem problem = CellProblem::kNone;
  std::string_view text;  // a view of the cell, or of the caller's scratch text
};

// Reads a number cell. A text cell is a number only when every character in it reads as
// itself: digits (ASCII or full-width), a sign (+ - ＋ －), a point (. ．), an exponent letter
// (e E d D, or full-width) followed by digits, white space around the number (ASCII, the
// ideographic space, the no-break space), a trailing 元, a leading currency sign (￥, ¥; after
// the sign), and, in a table whose numbers have a decimal point (NumberStyle), a point and commas
// that group the integer digits by
// exactly three ("1,200,000"). A workbook's number cell holds its stored value, which is a
// number only in the form the file format writes: a sign, digits with one point, an exponent
// E or e. A number the double range cannot hold is out of range.
NumberCell ReadNumberCell(const Cell& cell, const LedgerTexts& texts, NumberStyle style,
                          std::string& scratch);

}  // namespace quorvane::ledger
