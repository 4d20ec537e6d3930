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

// What the run writes besides the ledger's own cells, announced as soon as its header is found,
// in a form every format understands: the output columns it adds after the table's own (their
// names, in order, in the table's encoding), and the header line of the totals, when it writes
// any. A format opens the outputs it needs for them (a CSV ledger's totals file); a workbook
// writes the <dimension> that covers the new columns, and the parts that list its sheets,
// before the ledger's rows.
// The totals the run hands Finish, as announced: their first row, and the first rows that
// earlier versions of the ledger wrote theirs with, by which a format knows totals an earlier
// run left (a workbook's 汇总 sheet, replaced rather than added to).
struct TotalsOutline {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> earlierHeaders;
};

struct LedgerOutputs {
  std::vector<std::string> addedColumns;
  std::optional<TotalsOutline> totals;
};

// What the run makes of a row offered as the header of a ledger.
struct HeaderVerdict {
  // The columns the rule reads that the row does not name (UTF-8), in the order of the
  // columns; none exactly when the row is the header.
  std::vector<std::string> missing;
  // For the header: what the run will write for it.
  LedgerOutputs outputs;

  bool IsHeader() const noexcept { return missing.empty(); }
};

// The run's knowledge that a format needs to find the ledger in a file (HeaderSearch).
class HeaderTest {
 public:
  virtual HeaderVerdict Examine(const TableRow& row, Encoding encoding) const = 0;

 protected:
  ~HeaderTest() = default;
};

// How a table's text cells write numbers: with a decimal point and thousands commas
// ("1,200.50"), or as in a decimal-comma locale ("1.200,50"), where a point or a comma cannot
// be read safely either way ("1.000" is a thousand there, "0,035" no 35): such a number is
// refused.
enum class NumberStyle : std::uint8_t { kDecimalPoint, kDecimalComma };

// One format's two halves of the ledger: it hands the run the rows one at a time and writes
// each back, unchanged or with the run's cells at their columns, in its own form. The format
// has found the header (by the run's HeaderTest) when the table is opened. Every row that
// NextRow gave is written once, by exactly one of KeepRow, WriteHeader or WriteRow, before the
// next NextRow. Failures are thrown as LedgerError.
class Table {
 public:
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  virtual ~Table() = default;

  // The encoding of every text the table gives and takes: the file's for CSV (code page 936 or
  // UTF-8; UTF-16 files are given as UTF-8), UTF-8 for a workbook.
  virtual Encoding encoding() const = 0;
  virtual NumberStyle numberStyle() const { return NumberStyle::kDecimalPoint; }
  // The header's row number; the rows before it (a title, a date, a blank line) are kept.
  virtual std::uint64_t headerRow() const = 0;

  // The next row; false at the end of the table.
  virtual bool NextRow(TableRow& row) = 0;
  // Writes the row just read as it was: a row above the header, a blank row, a total row.
  virtual void KeepRow() = 0;
  // Writes the header just read with the announced outputs' columns after the table's own
  // columns (a workbook: after every column its sheet uses, in the style of the header's last
  // cell). Returns the column of the first of them.
  virtual std::size_t WriteHeader(const LedgerOutputs& outputs) = 0;
  // Writes the data row just read with the output cells at their columns.
  virtual void WriteRow(std::span<const OutputCell> cells) = 0;

  // Ends the output after the last row: the rest of the file, and the announced totals (a
  // second CSV file, a sheet). True when the totals were written; false when there were none
  // or they had nowhere to go (a CSV ledger written to standard output).
  virtual bool Finish(const TotalsTable* totals) = 0;

  // Input bytes consumed so far, for the progress line.
  virtual std::uint64_t bytesRead() const = 0;
  // What was read, for the summary.
  virtual TableDescription Description() const = 0;
};

}  // namespace quorvane::ledger
