/*
 * Splices a worksheet part while SheetReader parses it. CopyTo copies the bytes between rows
 * through, keeping copied_ as the input offset written so far and releasing what lies behind it;
 * on the way it rewrites the <dimension> tag when the new columns lie past it. Each row is then
 * either copied whole (KeepRow) or rebuilt by WriteCells, which copies up to each cell it places
 * and inserts or replaces <c> elements in column order. Before a row goes out, CheckKept and
 * CheckReplaced refuse losing content that is not the run's own, and replaced shared or array
 * masters leave reaches_ for the rows below. Output gathers in out_, and Flush hands it to the
 * EntryWorker in pieces of kWritePiece.
 */
#include "ledger/formats/xlsx/sheet_splicer.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

bool IsSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string RangeName(const CellRange& range) {
  return CellName(range.first.column, range.first.row) + ':' +
         CellName(range.last.column, range.last.row);
}

}  // namespace

// rows_ keeps one byte per row, up to the highest row added, and one bit per output index. For
// example, Add(3, 2) grows rows_ to 4 bytes and sets bit 2 (value 4) of rows_[3]. count_ counts
// calls, so adding the same cell twice counts it twice; only empty() reads it.
void ReplacedFormulas::Add(std::uint64_t row, std::size_t outputIndex) {
  if (row >= rows_.size()) {
    rows_.resize(static_cast<std::size_t>(row) + 1);
  }
  rows_[static_cast<std::size_t>(row)] |= static_cast<std::uint8_t>(1u << outputIndex);
  ++count_;
}

// A row past the end of rows_, or an index of 8 or more, reads as absent rather than out of range.
bool ReplacedFormulas::Contains(std::uint64_t row, std::size_t outputIndex) const noexcept {
  return row < rows_.size() && outputIndex < 8 &&
         (rows_[static_cast<std::size_t>(row)] & (1u << outputIndex)) != 0;
}

// The lambda holds this, so the reader must not report merged ranges after the splicer is gone.
// firstWatched_ starts at the new columns, and the first WriteRow may lower it.
SheetSplicer::SheetSplicer(SheetReader& reader, EntryWorker& output, NewColumns columns)
    : reader_(reader), output_(output), columns_(columns), firstWatched_(columns.first) {
  // A merged range over a new column below the header would hide the run's cells in it, or
  // show one of them over the others.
  reader_.onMergedRange = [this](const CellRange& range) {
    // A range is let through when there are no new columns, when it ends above the header row, or
    // when it lies wholly left or right of the new columns. For example, with new columns 5 and 6,
    // a range over columns 3..4 passes and one over 6..9 is refused.
    if (columns_.count == 0 || range.last.row < columns_.headerRow ||
        range.last.column < columns_.first ||
        range.first.column >= columns_.first + columns_.count) {
      return;
    }
    Refuse(Failure::kMergeInNewColumn,
           {.cell = RangeName(range), .text = CellName(columns_.first, columns_.headerRow)});
  };
}

// Every refusal names the sheet and the workbook format, whatever the caller filled in.
void SheetSplicer::Refuse(Failure kind, FailureData data) const {
  data.sheet = reader_.sheetName();
  data.format = FileKind::kWorkbook;
  throw LedgerError(kind, std::move(data));
}

// An offset at or before copied_ is already written, so repeated calls do nothing and output never
// goes backward.
void SheetSplicer::CopyTo(std::uint64_t offset) {
  if (offset <= copied_) {
    return;
  }
  const std::uint64_t begin = reader_.dimensionBegin();
  const std::uint64_t end = reader_.dimensionEnd();
  const auto& dimension = reader_.dimension();
  // The tag is rewritten at most once: it must begin inside the span being copied, and copied_
  // then moves past its end.
  if (dimension && columns_.count > 0 && begin >= copied_ && begin < offset) {
    // The dimension widened to the new columns (and down to the header), when it does not
    // cover them already.
    out_ += reader_.Bytes(copied_, begin);
    std::string tag(reader_.Bytes(begin, end));
    const std::size_t last = columns_.first + columns_.count - 1;
    const auto value = FindAttributeValue(tag, "ref");
    // The tag is widened only when the last new column lies right of the dimension; otherwise it
    // is copied as it was. For example, B3:D10 with new columns E and F and header row 1 becomes
    // B3:F10. A first row of 0 is written as 1.
    if (value && last > dimension->last.column) {
      const std::string ref =
          CellName(dimension->first.column, std::max<std::uint64_t>(dimension->first.row, 1)) +
          ':' + CellName(last, std::max(dimension->last.row, columns_.headerRow));
      tag.replace(value->first, value->second, ref);
    }
    out_ += tag;
    copied_ = end;
  }
  // Release lets the reader drop every byte before copied_.
  out_ += reader_.Bytes(copied_, offset);
  copied_ = offset;
  reader_.Release(copied_);
}

// Small buffers wait until they reach kWritePiece, unless this is the last flush; an empty buffer
// is never handed on.
void SheetSplicer::Flush(bool last) {
  if (out_.empty() || (!last && out_.size() < kWritePiece)) {
    return;
  }
  output_.Hand(out_);
}

// stable() stops before an open row, so bytes between rows stream out while a row's own bytes wait
// for the caller to choose KeepRow, WriteHeader or WriteRow.
bool SheetSplicer::NextRow(TableRow& row) {
  for (;;) {
    switch (reader_.Advance()) {
      case SheetReader::Step::kRow:
        reader_.Fill(row);
        return true;
      case SheetReader::Step::kBetween:
        CopyTo(reader_.stable());
        Flush(false);
        break;
      case SheetReader::Step::kEnd:
        return false;
    }
  }
}

// At or above the header row, new columns may hold content. With new columns 5..6 and header row
// 1, a value at column 6 in row 3 is refused, while one in row 1 is allowed.
void SheetSplicer::CheckNewColumn(const SheetCell& cell) const {
  const std::uint64_t row = reader_.row().number;
  if (cell.holdsContent && cell.column >= columns_.first &&
      cell.column < columns_.first + columns_.count && row > columns_.headerRow) {
    Refuse(Failure::kCellInNewColumn, {.cell = CellName(cell.column, row),
                                       .text = CellName(columns_.first, columns_.headerRow)});
  }
}

// A cell with no value or formula passes. A kept cell in an output column is refused when its row
// is at or above the lowest row that a replaced master's range reached there. For example, a
// master in row 4 reaching row 9 refuses a kept cell in row 7. outputColumns_ stays empty until
// the first WriteRow, so rows before it are never refused here.
void SheetSplicer::CheckKept(const SheetCell& cell) const {
  if (!cell.holdsContent) {
    return;
  }
  CheckNewColumn(cell);
  const std::uint64_t row = reader_.row().number;
  const auto at = std::find(outputColumns_.begin(), outputColumns_.end(), cell.column);
  if (at == outputColumns_.end()) {
    return;
  }
  const Reach& reach = reaches_[static_cast<std::size_t>(at - outputColumns_.begin())];
  if (row <= reach.lastRow) {
    const std::string name = CellName(cell.column, row);
    const std::string master = CellName(cell.column, reach.masterRow);
    Refuse(Failure::kFormulaReachesKeptRow, {.cell = master, .text = name, .row = row});
  }
}

// Every replaced formula cell is recorded by row and output index; index() returns
// outputColumns_.size() for a column that is not an output column.
void SheetSplicer::CheckReplaced(const SheetCell& cell) {
  CheckNewColumn(cell);
  if (cell.formula == FormulaKind::kNone) {
    return;
  }
  const std::uint64_t row = reader_.row().number;
  const std::string name = CellName(cell.column, row);
  const auto index = [&](std::size_t column) {
    const auto at = std::find(outputColumns_.begin(), outputColumns_.end(), column);
    return at == outputColumns_.end() ? outputColumns_.size()
                                      : static_cast<std::size_t>(at - outputColumns_.begin());
  };
  replaced_.Add(row, index(cell.column));
  if (cell.formula != FormulaKind::kSharedMaster && cell.formula != FormulaKind::kArrayMaster) {
    return;
  }
  // The master of a formula that fills a range: every cell of the range must be one the run
  // replaces, or it keeps pointing at a formula that is gone.
  for (std::size_t column = cell.range.first.column; column <= cell.range.last.column; ++column) {
    if (index(column) == outputColumns_.size()) {
      Refuse(Failure::kFormulaReachesAnotherColumn,
             {.part = CellName(column, row), .cell = name, .text = RangeName(cell.range)});
    }
  }
  // A reach only moves down, so an earlier, deeper reach in a column is kept together with its
  // master's row.
  for (std::size_t column = cell.range.first.column; column <= cell.range.last.column; ++column) {
    Reach& reach = reaches_[index(column)];
    if (cell.range.last.row > reach.lastRow) {
      reach = {cell.range.last.row, row};
    }
  }
}

// Only cells at or right of firstWatched_ are checked; the row then goes out byte for byte.
void SheetSplicer::KeepRow() {
  for (const SheetCell& cell : reader_.row().cells) {
    if (cell.column >= firstWatched_) {
      CheckKept(cell);
    }
  }
  CopyTo(reader_.row().end);
  Flush(false);
}

// An empty text writes nothing, so where WriteCells has skipped past an existing cell, that cell
// is removed.
void SheetSplicer::AppendCell(const OutputCell& cell, std::string_view style) {
  using namespace std::string_view_literals;
  if (cell.text.empty()) {
    return;
  }
  const std::string_view prefix = reader_.row().prefix;
  // The row's own prefix on every new element ("x:" of <x:row>), usually none.
  const auto tag = [&](std::string_view opening, std::string_view name) {
    out_ += opening;
    if (!prefix.empty()) {
      out_ += prefix;
      out_ += ':';
    }
    out_ += name;
  };
  tag("<"sv, "c r=\""sv);
  AppendColumnName(out_, cell.column);
  // 24 characters hold any uint64_t, which has at most 20 digits.
  char number[24];
  const auto written = std::to_chars(number, number + sizeof number, reader_.row().number);
  out_.append(number, written.ptr);
  out_ += '"';
  if (!style.empty()) {
    out_ += " s=\""sv;
    AppendEscaped(out_, style);
    out_ += '"';
  }
  if (cell.number) {
    tag("><"sv, "v>"sv);
    AppendEscaped(out_, cell.text);
    tag("</"sv, "v>"sv);
    tag("</"sv, "c>"sv);
    return;
  }
  // The text is known to be non-empty here. Texts such as " 12" or "a\tb" get xml:space="preserve"
  // so that their whitespace is kept.
  const bool preserve = IsSpace(cell.text.front()) || IsSpace(cell.text.back()) ||
                        std::any_of(cell.text.begin(), cell.text.end(),
                                    [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  out_ += " t=\"inlineStr\">"sv;
  tag("<"sv, "is>"sv);
  tag("<"sv, "t"sv);
  out_ += preserve ? " xml:space=\"preserve\">"sv : ">"sv;
  AppendCellText(out_, cell.text);
  tag("</"sv, "t>"sv);
  tag("</"sv, "is>"sv);
  tag("</"sv, "c>"sv);
}

// The merge below walks the sorted output cells and the row's cells forward together, so both are
// taken in ascending column order.
void SheetSplicer::WriteCells(std::span<const OutputCell> cells, std::string_view newCellStyle) {
  sorted_.assign(cells.begin(), cells.end());
  std::sort(sorted_.begin(), sorted_.end(),
            [](const OutputCell& a, const OutputCell& b) { return a.column < b.column; });
  const SheetRow& row = reader_.row();
  CopyTo(row.begin);
  // A self-closing row with nothing to add is copied unchanged.
  if (row.selfClosing) {
    if (std::all_of(sorted_.begin(), sorted_.end(),
                    [](const OutputCell& c) { return c.text.empty(); })) {
      CopyTo(row.end);
      return;
    }
    // <row r="5"/> becomes <row r="5">…</row>.
    std::string_view tag = reader_.Bytes(row.begin, row.openEnd);
    tag.remove_suffix(2);  // "/>"
    out_ += tag;
    out_ += '>';
    for (const OutputCell& cell : sorted_) {
      AppendCell(cell, newCellStyle);
    }
    out_ += "</";
    if (!row.prefix.empty()) {
      out_.append(row.prefix).append(":");
    }
    out_ += "row>";
    // copied_ jumps past the original self-closing tag, so its bytes are not copied again.
    copied_ = row.end;
    reader_.Release(copied_);
    return;
  }
  const std::span<const SheetCell> spans = row.cells;
  std::size_t span = 0;
  // Existing cells left of an output cell are copied by CopyTo. For example, with existing cells
  // at columns 1, 3 and 5 and output cells at 3 and 4: cell 3 is replaced and keeps its style, and
  // cell 4 is inserted just before cell 5. When no cell lies to the right, the new cell goes
  // before </row>.
  for (const OutputCell& cell : sorted_) {
    while (span < spans.size() && spans[span].column < cell.column) {
      ++span;
    }
    if (span < spans.size() && spans[span].column == cell.column) {
      CopyTo(spans[span].begin);
      AppendCell(cell, spans[span].style);
      copied_ = spans[span].end;
      ++span;
    } else {
      CopyTo(span < spans.size() ? spans[span].begin : row.closeBegin);
      AppendCell(cell, newCellStyle);
    }
  }
  CopyTo(row.end);
}

// The header's new cells take the style of the row's last cell, or none when the row is empty; its
// cells are not checked.
void SheetSplicer::WriteHeader(std::span<const OutputCell> added) {
  if (added.size() != columns_.count) {
    throw std::logic_error("the header's new columns differ from the ones planned");
  }
  const std::span<const SheetCell> cells = reader_.row().cells;
  WriteCells(added, cells.empty() ? std::string_view() : cells.back().style);
  Flush(false);
}

// The first call fixes the output columns from this row's cells, sorted; reaches_ gets one slot
// more than there are output columns.
void SheetSplicer::WriteRow(std::span<const OutputCell> cells) {
  if (outputColumns_.empty()) {
    for (const OutputCell& cell : cells) {
      outputColumns_.push_back(cell.column);
    }
    std::sort(outputColumns_.begin(), outputColumns_.end());
    reaches_.resize(outputColumns_.size() + 1);
    firstWatched_ = std::min(firstWatched_, outputColumns_.front());
  }
  for (const SheetCell& cell : reader_.row().cells) {
    if (cell.column < firstWatched_) {
      continue;  // the ledger's own columns, left of every new and output column
    }
    if (std::binary_search(outputColumns_.begin(), outputColumns_.end(), cell.column)) {
      CheckReplaced(cell);
    } else {
      CheckKept(cell);
    }
  }
  // A cell added where none was gets no style.
  WriteCells(cells, {});
  Flush(false);
}

// Reading on to kEnd also parses the merged ranges that follow the rows, so their refusals come
// before the final flush.
void SheetSplicer::Finish() {
  TableRow rest;
  while (NextRow(rest)) {
    KeepRow();
  }
  CopyTo(reader_.bytesEnd());
  Flush(true);
}

}  // namespace quorvane::ledger::xlsx
