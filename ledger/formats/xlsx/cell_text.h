#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::ledger::xlsx {

// The sheet's grid: columns A to XFD, rows 1 to 1,048,576.
inline constexpr std::size_t kMaxColumns = 16384;
inline constexpr std::uint64_t kMaxRows = 1048576;

struct CellReference {
  std::size_t column = 0;  // 0 for A
  std::uint64_t row = 0;   // 1 for the first row; 0 when the reference names a column only
};

// A block of cells from `first` to `last`, both included.
struct CellRange {
  CellReference first;
  CellReference last;
};

// "B7" as column 1, row 7; "$B$7" likewise; "B" (a column only) as row 0. Nothing for a text
// that is not a cell reference or that lies outside the grid.
std::optional<CellReference> ParseCellReference(std::string_view text) noexcept;
// A range "A1:M33" (or one cell, "A1"), as its first and last cells.
std::optional<CellRange> ParseRange(std::string_view text) noexcept;

// "A", "Z", "AA", ... for columns 0, 25, 26, ...
void AppendColumnName(std::string& out, std::size_t column);
std::string CellName(std::size_t column, std::uint64_t row);

// Text in a workbook's cells writes a character that XML cannot hold as _xHHHH_ (a carriage
// return as _x000D_), and a literal "_x0041_" as "_x005F_x0041_". Appends the text it stands for.
void AppendUnescapedCellText(std::string& out, std::string_view stored);
// Appends `text` as a text cell stores it: the same escapes, then XML's own.
void AppendCellText(std::string& out, std::string_view text);

}  // namespace quorvane::ledger::xlsx
