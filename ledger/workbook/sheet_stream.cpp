#include "ledger/workbook/sheet_stream.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "ledger/workbook/cell_text.h"

namespace quorvane::ledger::workbook {
namespace {

constexpr std::size_t kInflateChunk = 256 * 1024;
constexpr std::size_t kFlushSize = std::size_t{1} << 20;
// A row of a spreadsheet holds at most 16,384 cells of at most 32,767 characters, and a real
// ledger's row a few hundred bytes: a row, or any other element, that runs past this is
// refused rather than held in memory.
constexpr std::size_t kMaxPendingBytes = std::size_t{32} << 20;

// The element depths of a worksheet: <worksheet>, its children (<dimension>, <sheetData>,
// <mergeCells>), rows and merges, cells, a cell's <v> <f> <is>, an inline string's <t> <r>, a
// run's <t>.
enum Depth : int {
  kRoot = 1,
  kPart = 2,
  kRow = 3,
  kCell = 4,
  kCellChild = 5,
  kInline = 6,
  kRun = 7
};

// A cell's `t`: its value's type. Any type this does not know is read like a number.
SheetStream::CellType TypeOf(const char* type) noexcept {
  using Type = SheetStream::CellType;
  if (type == nullptr) {
    return Type::kNumber;
  }
  const std::string_view t = type;
  return t == "s"           ? Type::kShared
         : t == "inlineStr" ? Type::kInlineString
         : t == "str"       ? Type::kFormulaString
         : t == "b"         ? Type::kBoolean
         : t == "e"         ? Type::kError
         : t == "d"         ? Type::kDate
                            : Type::kNumber;
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

SheetStream::SheetStream(ZipReader& zip, const ZipEntry& part, const SharedStrings& strings,
                         std::string name, SheetWorker* worker)
    : zip_(zip),
      name_(std::move(name)),
      strings_(strings),
      output_(worker),
      parser_(part.name, *this) {
  zip_.Open(part);
  if (worker != nullptr) {
    worker->Inflate(zip_);
    source_ = worker;
  } else {
    direct_ = std::make_unique<DirectSource>(zip_);
    source_ = direct_.get();
  }
}

SheetStream::~SheetStream() {
  // A worker is done with the reader by now: its owner ends it first.
  zip_.Close();
}

void SheetStream::Damaged(const std::string& what) const {
  throw LedgerError("工作表“" + name_ + "”" + what + "，不像电子表格程序保存的文件。" +
                    "请用电子表格程序打开它，另存为 .xlsx 后再试");
}

void SheetStream::NoteColumn(std::size_t column) noexcept {
  lastSeen_ = std::max(lastSeen_.value_or(0), column);
}

void SheetStream::OnStart(const XmlName& name, const char** attributes) {
  ++depth_;
  if (skipBelow_ != 0) {
    return;
  }
  if (!IsMainNamespace(name.uri)) {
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
        const char* ref = FindAttribute(attributes, "ref");
        if (const auto range = ref ? ParseRange(ref) : std::nullopt) {
          dimensionLast_ = range->second.column;
          hasDimension_ = true;
          dimensionBegin_ = parser_.EventOffset();
          dimensionEnd_ = dimensionBegin_ + parser_.EventLength();
        }
      }
      break;
    case kRow:
      if (inSheetData_ && local == "row") {
        rowPrefix_.assign(name.prefix);
        StartRow(attributes);
        return;
      }
      if (inMerges_ && local == "mergeCell") {
        const char* ref = FindAttribute(attributes, "ref");
        if (const auto range = ref ? ParseRange(ref) : std::nullopt) {
          NoteColumn(std::max(range->first.column, range->second.column));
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
          collectValue_ = cellHasValue_ = true;
          return;
        }
        if (local == "f") {
          cellFormula_ = true;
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

void SheetStream::OnEnd(const XmlName& name) {
  if (skipBelow_ != 0) {
    if (depth_ == skipBelow_) {
      skipBelow_ = 0;
    }
    --depth_;
    return;
  }
  const std::string_view local = name.local;
  switch (depth_) {
    case kPart:
      inSheetData_ = inSheetData_ && local != "sheetData";
      inMerges_ = inMerges_ && local != "mergeCells";
      break;
    case kRow:
      if (inRow_) {
        inRow_ = false;
        const std::size_t length = parser_.EventLength();
        rowSelfClosing_ = length == 0;
        rowCloseBegin_ = rowSelfClosing_ ? rowOpenEnd_ : parser_.EventOffset();
        rowEnd_ = rowSelfClosing_ ? rowOpenEnd_ : rowCloseBegin_ + length;
        rowReady_ = true;
        parser_.Suspend();
      }
      break;
    case kCell:
      if (inCell_) {
        EndCell();
      }
      break;
    case kCellChild:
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
}

void SheetStream::OnText(std::string_view text) {
  if (skipBelow_ != 0) {
    return;
  }
  if (collectValue_) {
    cellValue_ += text;
  } else if (collectText_) {
    cellInline_ += text;
  } else {
    return;
  }
  if (cellValue_.size() + cellInline_.size() > kMaxPendingBytes) {
    Damaged("有一个超长的单元格");
  }
}

void SheetStream::StartRow(const char** attributes) {
  std::uint64_t number = rowNumber_ + 1;
  if (const char* r = FindAttribute(attributes, "r")) {
    const auto parsed = ParseNumber(r);
    if (!parsed || *parsed == 0) {
      Damaged(std::string("有一行的行号“") + r + "”无效");
    }
    number = *parsed;
  }
  if (number <= rowNumber_ || number > kMaxRows) {
    Damaged("的第 " + std::to_string(number) + " 行不在第 " + std::to_string(rowNumber_) +
            " 行之后");
  }
  rowNumber_ = number;
  rowBegin_ = parser_.EventOffset();
  rowOpenEnd_ = rowBegin_ + parser_.EventLength();
  inRow_ = true;
  rowHasCells_ = false;
  spanCount_ = 0;
  values_.clear();
  rowText_.clear();
}

void SheetStream::StartCell(const char** attributes) {
  std::size_t column = rowHasCells_ ? cellColumn_ + 1 : 0;
  const char* style = nullptr;
  const char* type = nullptr;
  for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    // The cell's own attributes are one letter: r, s, t.
    const char* const attributeName = attribute[0];
    if (attributeName[0] == '\0' || attributeName[1] != '\0') {
      continue;
    }
    if (attributeName[0] == 'r') {
      const auto reference = ParseCellReference(attribute[1]);
      if (!reference) {
        Damaged("第 " + std::to_string(rowNumber_) + " 行有一个单元格的位置“" +
                std::string(attribute[1]) + "”无效");
      }
      if (rowHasCells_ && reference->column <= cellColumn_) {
        Damaged("第 " + std::to_string(rowNumber_) + " 行的单元格“" + attribute[1] +
                "”不在前一个单元格之后");
      }
      column = reference->column;
    } else if (attributeName[0] == 's') {
      style = attribute[1];
    } else if (attributeName[0] == 't') {
      type = attribute[1];
    }
  }
  if (column >= kMaxColumns) {
    Damaged("第 " + std::to_string(rowNumber_) + " 行的单元格超出了最后一列");
  }
  cellColumn_ = column;
  rowHasCells_ = true;
  inCell_ = true;
  cellFormula_ = cellHasValue_ = cellHasInline_ = false;
  cellValue_.clear();
  cellInline_.clear();
  cellType_ = TypeOf(type);
  if (output_ != nullptr) {
    if (spanCount_ == spans_.size()) {
      spans_.emplace_back();
    }
    CellSpan& span = spans_[spanCount_++];
    span.column = column;
    span.begin = parser_.EventOffset();
    span.end = span.begin + parser_.EventLength();
    span.style.assign(style != nullptr ? style : "");
  }
}

void SheetStream::EndCell() {
  inCell_ = false;
  if (output_ != nullptr && parser_.EventLength() != 0) {
    spans_[spanCount_ - 1].end = parser_.EventOffset() + parser_.EventLength();
  }
  NoteColumn(cellColumn_);
  const CellType type = cellType_;
  CellValue value{cellColumn_, CellKind::kText, nullptr, rowText_.size(), 0};
  if (type == CellType::kInlineString) {
    AppendUnescapedCellText(rowText_, cellHasInline_ ? cellInline_ : cellValue_);
  } else if (cellFormula_ &&
             (!cellHasValue_ || (cellValue_.empty() && type != CellType::kFormulaString))) {
    // No saved result: no <v>, or an empty one (as generators write <v></v>), which only a
    // text formula holds as a result.
    value.kind = CellKind::kNoSavedResult;
  } else if (type == CellType::kShared) {
    const auto index = ParseNumber(cellValue_);
    const auto text = index ? strings_.At(*index) : std::nullopt;
    if (!text) {
      Damaged("第 " + std::to_string(rowNumber_) + " 行有一个单元格指向不存在的共享文字");
    }
    value.shared = text->data();
    value.size = text->size();
  } else if (type == CellType::kBoolean) {
    value.kind = CellKind::kBoolean;
    rowText_ += cellValue_ == "1" || cellValue_ == "true" ? "TRUE" : "FALSE";
  } else if (type == CellType::kError) {
    value.kind = CellKind::kError;
    rowText_ += cellValue_;
  } else if (type == CellType::kFormulaString) {
    AppendUnescapedCellText(rowText_, cellValue_);
  } else if (type == CellType::kDate) {
    rowText_ += cellValue_;
  } else if (!cellValue_.empty()) {
    value.kind = CellKind::kNumber;
    rowText_ += cellValue_;
  }
  if (value.shared == nullptr) {
    value.size = rowText_.size() - value.offset;
  }
  if (value.size != 0 || value.kind != CellKind::kText) {
    values_.push_back(value);
  }
}

bool SheetStream::ParseRow() {
  rowReady_ = false;
  while (!rowReady_) {
    if (ended_) {
      return false;
    }
    XmlParser::Status status;
    if (suspended_) {
      status = parser_.Resume();
    } else if (lastFed_) {
      ended_ = true;
      return false;
    } else {
      if (output_ == nullptr) {
        windowBase_ += window_.size();
        window_.clear();
      } else if (copied_ - windowBase_ >= kInflateChunk) {
        window_.erase(0, static_cast<std::size_t>(copied_ - windowBase_));
        windowBase_ = copied_;
      }
      if (window_.size() > kMaxPendingBytes) {
        Damaged("有一行或一个元素超过了 " + std::to_string(kMaxPendingBytes >> 20) + " MiB");
      }
      const std::size_t before = window_.size();
      window_.resize(before + kInflateChunk);
      const std::size_t count = source_->Read(window_.data() + before, kInflateChunk);
      window_.resize(before + count);
      lastFed_ = count == 0;
      status = parser_.Feed(std::string_view(window_).substr(before), lastFed_);
    }
    suspended_ = status == XmlParser::Status::kSuspended;
  }
  return true;
}

bool SheetStream::NextRow(TableRow& row) {
  if (!ParseRow()) {
    return false;
  }
  row.number = rowNumber_;
  row.cells.clear();
  if (!values_.empty()) {
    row.cells.resize(values_.back().column + 1);
    for (const CellValue& value : values_) {
      const char* text = value.shared != nullptr ? value.shared : rowText_.data() + value.offset;
      row.cells[value.column] = Cell{std::string_view(text, value.size), value.kind};
    }
  }
  return true;
}

void SheetStream::CopyTo(std::uint64_t offset) {
  const auto append = [&](std::uint64_t from, std::uint64_t to) {
    out_.append(window_, static_cast<std::size_t>(from - windowBase_),
                static_cast<std::size_t>(to - from));
  };
  if (hasDimension_ && !dimensionOut_ && dimensionBegin_ >= copied_ && dimensionBegin_ < offset) {
    append(copied_, dimensionBegin_);
    dimensionOut_ = out_.size();
    append(dimensionBegin_, offset);
  } else {
    append(copied_, offset);
  }
  copied_ = offset;
}

void SheetStream::AppendCell(const OutputCell& cell, const std::string& style) {
  using namespace std::string_view_literals;
  if (cell.text.empty()) {
    return;
  }
  // The row's own prefix on every new element ("x:" of <x:row>), usually none.
  const auto tag = [&](std::string_view opening, std::string_view name) {
    out_ += opening;
    if (!rowPrefix_.empty()) {
      out_ += rowPrefix_;
      out_ += ':';
    }
    out_ += name;
  };
  tag("<"sv, "c r=\""sv);
  AppendColumnName(out_, cell.column);
  char number[24];
  const auto written = std::to_chars(number, number + sizeof number, rowNumber_);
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
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const bool preserve = isSpace(cell.text.front()) || isSpace(cell.text.back()) ||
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

void SheetStream::WriteCells(std::span<const OutputCell> cells, const std::string& newCellStyle) {
  std::vector<OutputCell> sorted(cells.begin(), cells.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const OutputCell& a, const OutputCell& b) { return a.column < b.column; });
  CopyTo(rowBegin_);
  if (rowSelfClosing_) {
    if (std::all_of(sorted.begin(), sorted.end(),
                    [](const OutputCell& c) { return c.text.empty(); })) {
      CopyTo(rowEnd_);
      return;
    }
    // <row r="5"/> becomes <row r="5">…</row>.
    std::string_view tag =
        std::string_view(window_).substr(static_cast<std::size_t>(rowBegin_ - windowBase_),
                                         static_cast<std::size_t>(rowOpenEnd_ - rowBegin_));
    tag.remove_suffix(2);  // "/>"
    out_ += tag;
    out_ += '>';
    for (const OutputCell& cell : sorted) {
      AppendCell(cell, newCellStyle);
    }
    out_ += "</" + (rowPrefix_.empty() ? rowPrefix_ : rowPrefix_ + ':') + "row>";
    copied_ = rowEnd_;
    return;
  }
  std::size_t span = 0;
  for (const OutputCell& cell : sorted) {
    while (span < spanCount_ && spans_[span].column < cell.column) {
      ++span;
    }
    if (span < spanCount_ && spans_[span].column == cell.column) {
      CopyTo(spans_[span].begin);
      AppendCell(cell, spans_[span].style);
      copied_ = spans_[span].end;
      ++span;
    } else {
      CopyTo(span < spanCount_ ? spans_[span].begin : rowCloseBegin_);
      AppendCell(cell, newCellStyle);
    }
  }
  CopyTo(rowEnd_);
}

void SheetStream::KeepRow() {
  CopyTo(rowEnd_);
  Flush(false);
}

void SheetStream::WriteRow(std::span<const OutputCell> cells) {
  static const std::string kNoStyle;
  WriteCells(cells, kNoStyle);
  Flush(false);
}

void SheetStream::WriteHeader(std::span<const OutputCell> cells) {
  static const std::string kNoStyle;
  WriteCells(cells, spanCount_ > 0 ? spans_[spanCount_ - 1].style : kNoStyle);
  std::size_t needed = dimensionLast_.value_or(0);
  for (const OutputCell& cell : cells) {
    needed = std::max(needed, cell.column);
  }
  if (dimensionOut_ && dimensionLast_ && needed > *dimensionLast_) {
    const std::size_t tagSize = static_cast<std::size_t>(dimensionEnd_ - dimensionBegin_);
    const std::string_view tag = std::string_view(out_).substr(*dimensionOut_, tagSize);
    const auto value = FindAttributeValue(tag, "ref");
    const auto range = value ? ParseRange(tag.substr(value->first, value->second)) : std::nullopt;
    if (range) {
      const std::string ref =
          CellName(range->first.column, std::max<std::uint64_t>(range->first.row, 1)) + ':' +
          CellName(needed, std::max(range->second.row, rowNumber_));
      out_.replace(*dimensionOut_ + value->first, value->second, ref);
      dimensionLast_ = needed;
    }
  }
  holding_ = false;
  Flush(false);
}

void SheetStream::Flush(bool last) {
  if (output_ == nullptr || (holding_ && !last) || (!last && out_.size() < kFlushSize)) {
    return;
  }
  output_->Hand(out_);
}

void SheetStream::Finish() {
  if (output_ == nullptr) {
    return;
  }
  while (ParseRow()) {
    KeepRow();
  }
  CopyTo(windowBase_ + window_.size());
  holding_ = false;
  Flush(true);
}

}  // namespace quorvane::ledger::workbook
