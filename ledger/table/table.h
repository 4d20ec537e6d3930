#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/text/encoding.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger {

// What a cell holds, as far as the ledger is concerned. A CSV field is always text; a
// workbook's cells have types of their own.
enum class CellKind : std::uint8_t {
  kText,           // a CSV field, a shared or inline string, a formula's text result
  kNumber,         // a workbook number: `text` is its stored value as written ("0.035", "1E-3")
  kBoolean,        // `text` is "TRUE" or "FALSE"
  kError,          // an error value: `text` is "#DIV/0!", "#N/A", ...
  kNoSavedResult,  // a formula whose result the file does not hold
};

struct Cell {
  std::string_view text;  // in the table's encoding; empty for an empty cell
  CellKind kind = CellKind::kText;
};

// One row of the table as the ledger sees it. The views stay valid until the next NextRow.
struct TableRow {
  std::uint64_t number = 0;  // the spreadsheet's row number: 1 for the first row
  std::vector<Cell> cells;   // by column from the first (A), missing cells as empty ones

  const Cell& At(std::size_t column) const noexcept {
    static const Cell kEmpty;
    return column < cells.size() ? cells[column] : kEmpty;
  }
  // True when no cell holds anything: a blank line, a row of commas, a row of empty cells.
  bool IsBlank() const noexcept;
};

// A cell the run writes: 个提, 提示 and 明细 on the ledger's rows, and the cells of the totals.
// An empty text leaves the cell empty (removing what a cell there held).
struct OutputCell {
  std::size_t column = 0;
  std::string_view text;  // in the table's encoding
  // A finite decimal number (a commission, a sum, a count): a workbook writes a number cell,
  // so that it sums; CSV writes the text either way.
  bool number = false;
};

// The totals that go beside the ledger: a small table of its own, header first, written as a
// second CSV file or as a sheet of the workbook. Its rows are made one at a time as they are
// written (a ledger grouped by a column of many values has many), texts in the table's
// encoding.
class TotalsTable {
 public:
  virtual std::size_t rowCount() const = 0;
  // The cells of row `index` (0 is the header), columns from 0 in order; valid until the next
  // call.
  virtual std::span<const OutputCell> Row(std::size_t index) const = 0;

 protected:
  ~TotalsTable() = default;
};

// What a table was read from, for the summary: the kind of file and its form (a CSV file's
// encoding, byte order mark and separator), or a workbook's sheet.
struct TableDescription {
  FileKind format = FileKind::kAny;
  std::string sheet{};     // UTF-8
  std::string encoding{};  // "UTF-8", "GBK", "UTF-16"
  bool byteOrderMark = false;
  char separator = ',';
};

// How many rows from the top the header may be found in; rows above it (a title, a date, a
// blank line) are carried through as they are.
inline constexpr std::uint64_t kHeaderSearchRows = 20;

// What the run makes of a row offered as the header of a ledger.
struct HeaderVerdict {
  // The columns the rule reads that the row does not name (UTF-8), in the order of the
  // columns; none exactly when the row is the header.
  std::vector<std::string> missing;
  // For the header: the names of the output columns the run will add after the table's own
  // columns, in order, and the header line of the totals it will write, when it writes any
  // (the header names the column they are grouped by); in the encoding asked for.
  std::vector<std::string> added;
  std::optional<std::vector<std::string>> totalsHeader;

  bool IsHeader() const noexcept { return missing.empty(); }
};

// The run's knowledge that a format needs to find the ledger in a file, and to know before its
// first row what the run will add to it: a workbook writes the <dimension> that covers the new
// columns, and the parts that list its sheets, before the ledger's rows.
class HeaderTest {
 public:
  virtual HeaderVerdict Examine(const TableRow& row, Encoding encoding) const = 0;

 protected:
  ~HeaderTest() = default;
};

// One format's two halves of the ledger: it hands the run the rows one at a time and writes
// each back, unchanged or with the run's cells at their columns, in its own form. Every row
// that NextRow gave is written once, by exactly one of KeepRow, WriteHeader or WriteRow, before
// the next NextRow. Errors are thrown (LedgerError for what the user must know of the file).
class Table {
 public:
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  virtual ~Table() = default;

  // The encoding of every text the table gives and takes: the file's for CSV (code page 936 or
  // UTF-8; UTF-16 files are given as UTF-8), UTF-8 for a workbook.
  virtual Encoding encoding() const = 0;

  // The next row; false at the end of the table.
  virtual bool NextRow(TableRow& row) = 0;
  // Writes the row just read as it was: a row above the header, a blank row, a total row.
  virtual void KeepRow() = 0;
  // Writes the header row just read with the names of the output columns it lacks, at the
  // columns given; a workbook gives them the style of the header's last cell.
  virtual void WriteHeader(std::span<const OutputCell> added) = 0;
  // Writes the data row just read with the output cells at their columns.
  virtual void WriteRow(std::span<const OutputCell> cells) = 0;

  // The first column after the ones the table uses, given its header: where the output columns
  // that the header lacks go. CSV: after the header's last column. A workbook: after the last
  // column its sheet uses (its dimension), so that no cell is ever covered.
  virtual std::size_t FirstFreeColumn(const TableRow& header) const = 0;

  // Ends the output after the last row: the rest of the file, and the totals (a second CSV
  // file, a sheet) when there are any. True when the totals were written; false when there
  // were none or they had nowhere to go (a CSV ledger written to standard output).
  virtual bool Finish(const TotalsTable* totals) = 0;

  // Whether numbers are written with a decimal point and thousands commas ("1,200.50"). Not in
  // a CSV file separated by semicolons: those come from decimal-comma locales, where "0,035" is
  // no 35 and "1.000" is a thousand, so a number cell with a comma or a point is refused there.
  virtual bool UsesDecimalPoint() const { return true; }

  // Input bytes consumed so far, for the progress line.
  virtual std::uint64_t bytesRead() const = 0;
  // What was read, for the summary.
  virtual TableDescription Description() const = 0;
};

}  // namespace quorvane::ledger
