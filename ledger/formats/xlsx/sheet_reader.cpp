/*
 * Reads a worksheet one row at a time, pulled by NextRow. Advance reads raw bytes from the source
 * into window_ and feeds them to the XML parser. The parser calls OnStart, OnEnd and OnText, which
 * track the element depth and the row, cell and text state. EndRow suspends the parser once a
 * whole row is read, and Fill then turns that row's values into a TableRow. With keepBytes, the
 * raw bytes stay in the window and the offsets of rows, cells, the dimension and the last point
 * outside rows are recorded, so the caller can copy or splice the file's own bytes.
 */
#include "ledger/formats/xlsx/sheet_reader.h"

#include <algorithm>

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

// The element depths of a worksheet: <worksheet>, its children (<dimension>, <sheetData>,
// <mergeCells>), rows and merges, cells, a cell's <v> <f> <is>, an inline string's <t> <r>, a
// run's <t>.
enum Depth : int {
  kRoot = 1,
  kPart = 2,
  kRow = 3,
  kCell = 4,
  kCellChild = 5,
  // <is> is at depth 5, so an inline string's <t> or <r> is at 6.
  kInline = 6,
  kRun = 7
};

}  // namespace

SheetReader::SheetReader(InflatedSource& source, std::string part, const SharedStrings& strings,
                         Options options)
    : source_(source),
      strings_(strings),
      options_(std::move(options)),
      parser_(std::move(part), FileKind::kWorkbook, *this, kMainNamespaces) {}

void SheetReader::Damaged(Failure kind, FailureData data) const {
  data.sheet = options_.sheetName;
  data.format = FileKind::kWorkbook;
  // Only the reader's own row is filled in; a caller that gives a row number keeps it.
  if (data.row == 0) {
    // The row being read: its number, or for a row written without one, the row before.
    data.row = rowNumber_.value_or(previousRow_);
    data.count = rowNumber_ ? 0 : 1;
  }
  throw LedgerError(kind, std::move(data));
}

std::string_view SheetReader::Bytes(std::uint64_t from, std::uint64_t to) const noexcept {
  // Offsets are absolute positions in the stream, and window_ begins at windowBase_. The range
  // must lie in what the window still holds: Advance drops bytes from its front.
  return std::string_view(window_).substr(static_cast<std::size_t>(from - windowBase_),
                                          static_cast<std::size_t>(to - from));
}

void SheetReader::NoteStable() noexcept {
  if (options_.keepBytes) {
    // stable_ moves to the end of the current event. Outside rows, every event ends at a point the
    // caller may copy up to.
    stable_ = parser_.EventOffset() + parser_.EventLength();
  }
}

void SheetReader::CheckRowSize() const {
  // Counts the row's converted text together with the value and inline text of the cell still
  // being read. This runs after each text piece, so one huge text fails before it is whole.
  if (rowText_.size() + cellValue_.size() + cellInline_.size() > kMaxRowBytes) {
    Damaged(Failure::kRowTooLong, {.limit = kMaxRowBytes});
  }
}

void SheetReader::OnStart(const XmlName& name, const char** attributes) {
  // The depth rises before any early return, so that OnEnd's decrement stays balanced for skipped
  // and foreign elements.
  ++depth_;
  // Outside the rows every event is a place up to which the splicer may copy, in an element
  // that is skipped too (an extension list of hundreds of megabytes is streamed, not held).
  if (!inRow_) {
    NoteStable();
  }
  if (skipBelow_ != 0) {
    return;
  }
  if (!IsMainNamespace(name.uri)) {
    // A foreign element is skipped with its whole subtree. At the root the value stays 0, so the
    // root's children are still read.
    skipBelow_ = depth_ > kRoot ? depth_ : 0;
    return;
  }
  const std::string_view local = name.local;
  switch (depth_) {
    case kRoot:
      return;
    case kPart:
      if (local == "sheetData") {
        inSheetData_ = true;
        return;
      }
      if (local == "mergeCells") {
        inMerges_ = true;
        return;
      }
      if (local == "dimension") {
        // A ref that does not parse leaves the dimension unknown rather than failing the sheet.
        const char* ref = FindAttribute(attributes, "ref");
        if (const auto range = ref ? ParseRange(ref) : std::nullopt) {
          dimension_ = range;
          dimensionBegin_ = parser_.EventOffset();
          dimensionEnd_ = dimensionBegin_ + parser_.EventLength();
        }
      }
      break;
    case kRow:
      // Rows count only inside <sheetData>, and merges only inside <mergeCells>. Any other element
      // at this depth falls through to be skipped.
      if (inSheetData_ && local == "row") {
        row_.prefix = name.prefix;
        StartRow(attributes);
        return;
      }
      if (inMerges_ && local == "mergeCell" && onMergedRange) {
        const char* ref = FindAttribute(attributes, "ref");
        if (const auto range = ref ? ParseRange(ref) : std::nullopt) {
          onMergedRange(*range);
        }
      }
      break;
    case kCell:
      if (inRow_ && local == "c") {
        StartCell(attributes);
        return;
      }
      break;
    case kCellChild:
      if (inCell_) {
        if (local == "v") {
          // A second <v> in one cell is refused rather than appended to the first.
          if (cellHasValue_) {
            Damaged(Failure::kCellTwoValues);
          }
          collectValue_ = cellHasValue_ = true;
          return;
        }
        if (local == "f") {
          // Only the formula's attributes matter; the break below skips its text.
          StartFormula(attributes);
        } else if (local == "is") {
          inInline_ = cellHasInline_ = true;
          return;
        }
      }
      break;
    case kInline:
      if (inInline_) {
        if (local == "t") {
          collectText_ = true;
          return;
        }
        if (local == "r") {
          inRun_ = true;
          return;
        }
      }
      break;
    case kRun:
      if (inRun_ && local == "t") {
        collectText_ = true;
        return;
      }
      break;
    default:
      break;
  }
  // Anything else below the sheet's own children (a formula's text, phonetic runs, run
  // properties, extensions) holds nothing the ledger reads.
  if (depth_ > kPart) {
    skipBelow_ = depth_;
  }
}

void SheetReader::OnEnd(const XmlName& name) {
  if (skipBelow_ != 0) {
    // The skip ends when the element that started it closes; deeper ends just unwind the depth.
    if (depth_ == skipBelow_) {
      skipBelow_ = 0;
    }
    --depth_;
    if (!inRow_) {
      NoteStable();
    }
    return;
  }
  const std::string_view local = name.local;
  switch (depth_) {
    case kPart:
      // A flag is cleared only by its own element's end, not by the end of a sibling.
      inSheetData_ = inSheetData_ && local != "sheetData";
      inMerges_ = inMerges_ && local != "mergeCells";
      break;
    case kRow:
      if (inRow_) {
        EndRow();
      }
      break;
    case kCell:
      if (inCell_) {
        EndCell();
      }
      break;
    case kCellChild:
      // Any end at this depth ends <v> collection, whichever child it was.
      collectValue_ = false;
      inInline_ = inInline_ && local != "is";
      break;
    case kInline:
      collectText_ = false;
      inRun_ = inRun_ && local != "r";
      break;
    case kRun:
      collectText_ = false;
      break;
    default:
      break;
  }
  --depth_;
  if (!inRow_) {
    NoteStable();
  }
}

void SheetReader::OnText(std::string_view text) {
  if (!inRow_) {
    NoteStable();
  }
  if (skipBelow_ != 0) {
    return;
  }
  if (collectValue_) {
    // Text goes to cellValue_ for a <v> and to cellInline_ for an inline <t>; all other text is
    // ignored.
    cellValue_ += text;
  } else if (collectText_) {
    cellInline_ += text;
  } else {
    return;
  }
  CheckRowSize();
}

void SheetReader::StartRow(const char** attributes) {
  // The row number comes from r, or later from the first cell that names its row, or at the end
  // from the row before.
  rowNumber_.reset();
  if (const char* r = FindAttribute(attributes, "r")) {
    const auto number = ParseUnsigned(r);
    // Rows are numbered from 1, so r="0" is as damaged as text that is not a number.
    if (!number || *number == 0) {
      Damaged(Failure::kRowBadNumber, {.text = r});
    }
    NumberRow(*number);
  }
  // rowBegin_ is where Advance measures the row's raw bytes from, to bound them.
  rowBegin_ = parser_.EventOffset();
  row_.begin = rowBegin_;
  row_.openEnd = rowBegin_ + parser_.EventLength();
  inRow_ = true;
  rowHasCells_ = false;
  // cells_ is not cleared: its entries are reused from row to row, and cellCount_ says how many
  // belong to this row.
  cellCount_ = 0;
  values_.clear();
  rowText_.clear();
  styles_.clear();
  styleSpans_.clear();
}

void SheetReader::NumberRow(std::uint64_t number) {
  // Row numbers must rise strictly and stay within kMaxRows: after row 5, a row written as 5 or 3
  // is out of order.
  if (number > kMaxRows) {
    Damaged(Failure::kRowPastTheLast, {.row = number, .limit = kMaxRows});
  }
  if (number <= previousRow_) {
    Damaged(Failure::kRowOutOfOrder, {.row = number, .limit = previousRow_});
  }
  rowNumber_ = number;
}

void SheetReader::StartCell(const char** attributes) {
  // Columns are 0-based. A cell without r follows the one before it, so after A1 a cell without r
  // is column 1 (B), and a row's first cell without r is A.
  std::size_t column = rowHasCells_ ? cellColumn_ + 1 : 0;
  const char* style = nullptr;
  const char* type = nullptr;
  for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    // The cell's own attributes are one letter: r, s, t.
    const char* const attributeName = attribute[0];
    // Longer or prefixed names, such as an extension's attributes, are ignored.
    if (attributeName[0] == '\0' || attributeName[1] != '\0') {
      continue;
    }
    if (attributeName[0] == 'r') {
      const auto reference = ParseCellReference(attribute[1]);
      if (!reference || reference->row == 0) {
        Damaged(Failure::kCellBadReference, {.cell = attribute[1]});
      }
      // A cell names its row: the row's own number, or the number of a row written without one.
      if (!rowNumber_) {
        // A row without its own number takes it from this cell. NumberRow checks its order, and
        // every later cell must then match it.
        NumberRow(reference->row);
      } else if (reference->row != *rowNumber_) {
        Damaged(Failure::kCellInAnotherRow, {.cell = attribute[1], .limit = reference->row});
      }
      // Columns must rise strictly within a row: this is what keeps values_ in column order for
      // Fill.
      if (rowHasCells_ && reference->column <= cellColumn_) {
        Damaged(Failure::kCellsOutOfOrder, {.cell = attribute[1]});
      }
      column = reference->column;
    } else if (attributeName[0] == 's') {
      style = attribute[1];
    } else if (attributeName[0] == 't') {
      type = attribute[1];
    }
  }
  if (column >= kMaxColumns) {
    Damaged(Failure::kCellPastTheLastColumn);
  }
  if (type == nullptr) {
    // A cell without t is a number, as is t="n". The type is compared exactly as written, without
    // trimming spaces.
    cellType_ = CellType::kNumber;
  } else {
    const std::string_view t = type;
    if (t == "n") {
      cellType_ = CellType::kNumber;
    } else if (t == "s") {
      cellType_ = CellType::kShared;
    } else if (t == "inlineStr") {
      cellType_ = CellType::kInlineString;
    } else if (t == "str") {
      cellType_ = CellType::kFormulaString;
    } else if (t == "b") {
      cellType_ = CellType::kBoolean;
    } else if (t == "e") {
      cellType_ = CellType::kError;
    } else if (t == "d") {
      cellType_ = CellType::kDate;
    } else {
      Damaged(Failure::kCellUnknownType, {.text = std::string(t)});
    }
  }
  cellColumn_ = column;
  rowHasCells_ = true;
  inCell_ = true;
  cellFormula_ = FormulaKind::kNone;
  cellHasValue_ = cellHasInline_ = false;
  cellValue_.clear();
  cellInline_.clear();
  if (options_.keepBytes) {
    // The cell list only grows when a row has more cells than any row before it.
    if (cellCount_ == cells_.size()) {
      cells_.emplace_back();
    }
    SheetCell& cell = cells_[cellCount_++];
    cell.column = column;
    cell.begin = parser_.EventOffset();
    // For now the cell ends where its start tag ends; this covers <c/>, and EndCell moves the end
    // to its end tag.
    cell.end = cell.begin + parser_.EventLength();
    cell.formula = FormulaKind::kNone;
    const std::size_t styleStart = styles_.size();
    if (style != nullptr) {
      // Styles are packed into one string and recorded as spans. Views are made only at EndRow,
      // because appending can move the string's bytes.
      styles_ += style;
    }
    styleSpans_.emplace_back(styleStart, styles_.size() - styleStart);
  }
}

void SheetReader::StartFormula(const char** attributes) {
  const char* type = FindAttribute(attributes, "t");
  const char* ref = FindAttribute(attributes, "ref");
  const std::string_view t = type != nullptr ? TrimmedXmlSpace(type) : std::string_view();
  const auto range = ref != nullptr ? ParseRange(TrimmedXmlSpace(ref)) : std::nullopt;
  if (t == "shared") {
    // A shared formula with a ref is the master of its group; one without is a member that uses
    // the master's formula.
    cellFormula_ = range ? FormulaKind::kSharedMaster : FormulaKind::kShared;
  } else if ((t == "array" || t == "dataTable") && range) {
    cellFormula_ = FormulaKind::kArrayMaster;
  } else {
    // Any other formula, including an array without a ref, is the cell's own.
    cellFormula_ = FormulaKind::kOwn;
  }
  if (range) {
    cellRange_ = *range;
  }
}

void SheetReader::EndCell() {
  inCell_ = false;
  lastSeen_ = std::max(lastSeen_.value_or(0), cellColumn_);
  // The value starts as empty text at the current end of rowText_, so whatever the branches below
  // append becomes its text.
  CellValue value{cellColumn_, CellKind::kText, nullptr, rowText_.size(), 0};
  const bool formula = cellFormula_ != FormulaKind::kNone;
  // An inline string is chosen before any formula test, so its text is kept even in a formula
  // cell.
  if (cellType_ == CellType::kInlineString) {
    // The text is in <is>; a <v> beside it is nothing spreadsheets show.
    AppendUnescapedCellText(rowText_, cellInline_);
  } else if (formula && (options_.formulasUncalculated || !cellHasValue_ ||
                         (cellValue_.empty() && cellType_ != CellType::kFormulaString))) {
    // No usable result: none saved (no <v>, or an empty one, as generators write <v></v>,
    // which only a text formula holds as a result), or placeholders the file itself asks to
    // replace by calculating again.
    value.kind = CellKind::kNoSavedResult;
  } else if (cellType_ == CellType::kShared) {
    // Example: t="s" with <v> 3 </v> trims to "3" and takes strings_.At(3). An index that does not
    // parse or is past the table is damaged.
    const std::string_view index = TrimmedXmlSpace(cellValue_);
    if (!index.empty()) {  // <c t="s"/> and <v/> are empty cells
      const auto number = ParseUnsigned(index);
      const auto text = number ? strings_.At(*number) : std::nullopt;
      if (!text) {
        Damaged(Failure::kCellMissingSharedString);
      }
      // The view points into the table's blocks, which never move, so the row keeps no copy of the
      // text.
      value.shared = text->data();
      value.size = text->size();
    }
  } else if (cellType_ == CellType::kBoolean) {
    value.kind = CellKind::kBoolean;
    const std::string_view stored = TrimmedXmlSpace(cellValue_);
    // "1" and "true" read as TRUE; any other stored value reads as FALSE.
    rowText_ += stored == "1" || stored == "true" ? "TRUE" : "FALSE";
  } else if (cellType_ == CellType::kError) {
    value.kind = CellKind::kError;
    // Error and date values are kept exactly as stored, untrimmed.
    rowText_ += cellValue_;
  } else if (cellType_ == CellType::kFormulaString) {
    AppendUnescapedCellText(rowText_, cellValue_);
  } else if (cellType_ == CellType::kDate) {
    rowText_ += cellValue_;
  } else if (const std::string_view stored = TrimmedXmlSpace(cellValue_); !stored.empty()) {
    // A number as the file stores it; whether it is one the file format writes is the
    // cells' reader's to say.
    value.kind = CellKind::kNumber;
    rowText_ += stored;
  }
  if (value.shared == nullptr) {
    value.size = rowText_.size() - value.offset;
  }
  // An empty text cell holds nothing and is left out; a formula without a saved result is kept
  // even though it has no text.
  const bool holdsValue = value.size != 0 || value.kind != CellKind::kText;
  if (holdsValue) {
    values_.push_back(value);
  }
  if (options_.keepBytes) {
    SheetCell& cell = cells_[cellCount_ - 1];
    // A self-closing <c/> ends with an event of zero length, so its end stays at the end of its
    // start tag.
    if (parser_.EventLength() != 0) {
      cell.end = parser_.EventOffset() + parser_.EventLength();
    }
    cell.holdsContent = holdsValue || formula;
    cell.formula = cellFormula_;
    cell.range = cellRange_;
  }
  // The cell's text is in rowText_ now: counted once.
  cellValue_.clear();
  cellInline_.clear();
  CheckRowSize();
}

void SheetReader::EndRow() {
  inRow_ = false;
  if (!rowNumber_) {
    // A row whose number came from neither r nor a cell follows the previous row: after row 7 it
    // is 8.
    NumberRow(previousRow_ + 1);
  }
  previousRow_ = *rowNumber_;
  row_.number = *rowNumber_;
  const std::size_t length = parser_.EventLength();
  row_.selfClosing = length == 0;
  // A self-closing <row/> has no end tag, so its close and end both sit where its start tag ends.
  row_.closeBegin = row_.selfClosing ? row_.openEnd : parser_.EventOffset();
  row_.end = row_.selfClosing ? row_.openEnd : row_.closeBegin + length;
  for (std::size_t i = 0; i < cellCount_; ++i) {
    cells_[i].style = std::string_view(styles_).substr(styleSpans_[i].first, styleSpans_[i].second);
  }
  row_.cells = std::span<const SheetCell>(cells_.data(), cellCount_);
  // Suspending makes Feed or Resume return right after this event, so Advance can hand the row out
  // before the parser reads further.
  stable_ = row_.end;
  rowReady_ = true;
  parser_.Suspend();
}

SheetReader::Step SheetReader::Advance() {
  // rowReady_ is set only by EndRow during the Feed or Resume below.
  rowReady_ = false;
  for (;;) {
    if (ended_) {
      return Step::kEnd;
    }
    XmlParser::Status status;
    // A suspended parser still holds input that it has not parsed, so it is resumed before
    // anything more is read.
    if (suspended_) {
      status = parser_.Resume();
    } else if (lastFed_) {
      ended_ = true;
      return Step::kEnd;
    } else {
      if (!options_.keepBytes) {
        // Without keepBytes no offset is read back, so the whole window is dropped and only
        // windowBase_ keeps counting.
        windowBase_ += window_.size();
        window_.clear();
      } else {
        // What was released goes a chunk at a time; what is held is the row being read, or
        // one piece of markup, and both are bounded.
        if (released_ - windowBase_ >= kReadPiece) {
          const std::uint64_t drop = std::min<std::uint64_t>(released_, bytesEnd()) - windowBase_;
          window_.erase(0, static_cast<std::size_t>(drop));
          windowBase_ += drop;
        }
        // Bytes are held for the whole row, so a row that passes kMaxRowBytes of markup is damaged
        // rather than held in memory.
        if (inRow_ && bytesEnd() - rowBegin_ > kMaxRowBytes) {
          Damaged(Failure::kRowTooLong, {.limit = kMaxRowBytes});
        }
      }
      const std::size_t before = window_.size();
      window_.resize(before + kReadPiece);
      const std::size_t count = source_.Read(window_.data() + before, kReadPiece);
      window_.resize(before + count);
      lastFed_ = count == 0;
      // Only the bytes just read are fed; a count of 0 is the final, empty feed.
      status = parser_.Feed(std::string_view(window_).substr(before), lastFed_);
    }
    suspended_ = status == XmlParser::Status::kSuspended;
    if (rowReady_) {
      return Step::kRow;
    }
    // With keepBytes, control returns after each piece that leaves the parser outside a row, so
    // the caller can act on stable_.
    if (!suspended_ && !inRow_ && options_.keepBytes) {
      return Step::kBetween;
    }
  }
}

bool SheetReader::NextRow() {
  for (;;) {
    switch (Advance()) {
      case Step::kRow:
        return true;
      case Step::kEnd:
        return false;
      // Pauses between rows mean nothing to a caller that only wants rows.
      case Step::kBetween:
        break;
    }
  }
}

void SheetReader::Fill(TableRow& row) const {
  row.number = row_.number;
  row.cells.clear();
  if (!values_.empty()) {
    // values_ is in ascending column order, so the last value gives the width; columns without a
    // value stay default cells.
    row.cells.resize(values_.back().column + 1);
    for (const CellValue& value : values_) {
      // The views point into rowText_ or the shared strings, so they are valid only until the next
      // row starts and rowText_ is cleared.
      const char* text = value.shared != nullptr ? value.shared : rowText_.data() + value.offset;
      row.cells[value.column] = Cell{std::string_view(text, value.size), value.kind};
    }
  }
}

}  // namespace quorvane::ledger::xlsx
