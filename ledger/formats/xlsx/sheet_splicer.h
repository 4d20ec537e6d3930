#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ledger/formats/xlsx/sheet_reader.h"
#include "ledger/package/entry_worker.h"
#include "ledger/table/table.h"

namespace quorvane::ledger::xlsx {

// Where the run's new columns go in the ledger sheet, decided before its rows are read (the
// <dimension> that covers them comes first): `count` columns from `first` on, which no cell of
// the sheet up to the header reaches, and the header's row.
struct NewColumns {
  std::size_t first = 0;
  std::size_t count = 0;
  std::uint64_t headerRow = 0;
};

// The formula cells whose values the run wrote over, by row and output column: the calculation
// chain must not list them any more.
class ReplacedFormulas {
 public:
  void Add(std::uint64_t row, std::size_t outputIndex);
  bool Contains(std::uint64_t row, std::size_t outputIndex) const noexcept;
  bool empty() const noexcept { return count_ == 0; }

 private:
  std::vector<std::uint8_t> rows_;  // a bit per output column, by row; at most 1 MiB
  std::uint64_t count_ = 0;
};

// Writes the ledger sheet back as it is read, splicing its own bytes: every byte passes through
// unchanged except where the run's cells go in (among the row's cells in column order, before
// </row>, or replacing the cell at their column) and the <dimension>, widened to cover the new
// columns. Nothing is held but the row being read. What the run cannot write without losing or
// changing something that is not its own is refused (LedgerError): a cell with content, or a
// merged range, in a new column below the header; a shared or array formula in an output
// column whose range reaches a cell that is not replaced.
class SheetSplicer {
 public:
  SheetSplicer(SheetReader& reader, package::EntryWorker& output, NewColumns columns);
  SheetSplicer(const SheetSplicer&) = delete;
  SheetSplicer& operator=(const SheetSplicer&) = delete;

  // The next row, what lies before it written out; false at the end of the sheet.
  bool NextRow(TableRow& row);
  // The row just read: as it was; the header with its new cells, which take the style of its
  // last cell; a data row with the run's cells at their columns (every output column, an empty
  // text removing what the cell held).
  void KeepRow();
  void WriteHeader(std::span<const OutputCell> added);
  void WriteRow(std::span<const OutputCell> cells);
  // Writes the rest of the part and hands the output its last bytes.
  void Finish();

  const ReplacedFormulas& replacedFormulas() const noexcept { return replaced_; }
  // The output columns in order, as WriteRow was given them.
  const std::vector<std::size_t>& outputColumns() const noexcept { return outputColumns_; }

 private:
  void CopyTo(std::uint64_t offset);
  void AppendCell(const OutputCell& cell, std::string_view style);
  void WriteCells(std::span<const OutputCell> cells, std::string_view newCellStyle);
  // A cell the run leaves, and one it replaces or removes: refused when that loses content that
  // is not the run's own.
  void CheckNewColumn(const SheetCell& cell) const;
  void CheckKept(const SheetCell& cell) const;
  void CheckReplaced(const SheetCell& cell);
  [[noreturn]] void Refuse(Failure kind, FailureData data) const;
  void Flush(bool last);

  SheetReader& reader_;
  package::EntryWorker& output_;
  NewColumns columns_;
  std::string out_;
  std::uint64_t copied_ = 0;  // input bytes before this offset are in out_ (or dropped)
  std::vector<OutputCell> sorted_;
  std::vector<std::size_t> outputColumns_;
  // No cell left of this column is new or an output column: those are not looked at.
  std::size_t firstWatched_;
  // A shared or array formula replaced in an output column reaches down to this row there: a
  // cell kept in that column and row range loses its formula.
  struct Reach {
    std::uint64_t lastRow = 0;
    std::uint64_t masterRow = 0;
  };
  std::vector<Reach> reaches_;  // by output column index
  ReplacedFormulas replaced_;
};

}  // namespace quorvane::ledger::xlsx
