#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledger/files/streams.h"
#include "ledger/table.h"
#include "ledger/workbook/pipeline.h"
#include "ledger/workbook/shared_strings.h"
#include "ledger/workbook/xml_parser.h"
#include "ledger/workbook/zip_package.h"

namespace quorvane::ledger::workbook {

// A worksheet part read row by row as it is inflated and parsed, and, when it has an output,
// written back by splicing its own bytes: every byte passes through unchanged except where the
// ledger's cells go in (before </row>, or among the row's cells in column order), where an
// existing cell at a result column is replaced or removed, and the <dimension> widened to cover
// the new columns. Rows and cells without `r` follow the previous one; only the rows the file
// holds are returned, their cells dense from column A.
class SheetStream final : private XmlHandler {
 public:
  // `name` is the sheet's name, for messages. Without a worker, the sheet is only read, on the
  // caller's thread. With one, the worker inflates the part ahead (`zip` is its thread's until
  // the worker is destroyed) and takes the sheet written back.
  SheetStream(ZipReader& zip, const ZipEntry& part, const SharedStrings& strings, std::string name,
              SheetWorker* worker = nullptr);
  SheetStream(const SheetStream&) = delete;
  SheetStream& operator=(const SheetStream&) = delete;
  ~SheetStream();

  // The next row; false at the end of the sheet.
  bool NextRow(TableRow& row);

  // The last column of the sheet's <dimension> (read before its first row), if it has one.
  std::optional<std::size_t> dimensionLastColumn() const noexcept { return dimensionLast_; }
  // The last column that any cell or merged range read so far reaches; nothing before any.
  std::optional<std::size_t> lastColumnSeen() const noexcept { return lastSeen_; }
  // The share of the part read so far, from 0 to 1.
  double Progress() const noexcept { return source_->Progress(); }

  // The writing half, for the row just read: as it was, or with `cells` at their columns. New
  // cells take the style `s` of the cell they replace, or `newCellStyle`.
  void KeepRow();
  void WriteRow(std::span<const OutputCell> cells);
  // The header: its new cells take the style of its last cell, and the dimension is widened.
  // Until then the output is held, since the dimension comes before the rows.
  void WriteHeader(std::span<const OutputCell> cells);
  // Reads and writes the rest of the sheet unchanged and hands the output its last bytes.
  void Finish();

  // What a cell's `t` says its value is: a number (no `t`, "n"), a shared string, an inline
  // string, a formula's text, a logical value, an error value, an ISO date.
  enum class CellType : std::uint8_t {
    kNumber,
    kShared,
    kInlineString,
    kFormulaString,
    kBoolean,
    kError,
    kDate
  };

 private:
  struct CellSpan {
    std::size_t column;
    std::uint64_t begin, end;  // the cell element's bytes
    std::string style;         // its `s`, empty when none
  };
  struct CellValue {
    std::size_t column;
    CellKind kind;
    const char* shared;  // the text in the shared-string table, or nullptr for rowText_
    std::size_t offset, size;
  };

  void OnStart(const XmlName& name, const char** attributes) override;
  void OnEnd(const XmlName& name) override;
  void OnText(std::string_view text) override;
  void StartRow(const char** attributes);
  void StartCell(const char** attributes);
  void EndCell();
  void NoteColumn(std::size_t column) noexcept;
  [[noreturn]] void Damaged(const std::string& what) const;

  // Parses until a row is complete or the sheet ends; false at the end.
  bool ParseRow();
  void CopyTo(std::uint64_t offset);
  void WriteCells(std::span<const OutputCell> cells, const std::string& newCellStyle);
  void AppendCell(const OutputCell& cell, const std::string& style);
  void Flush(bool last);

  ZipReader& zip_;
  std::string name_;
  const SharedStrings& strings_;
  SheetWorker* output_;
  std::unique_ptr<DirectSource> direct_;
  InflatedSource* source_;
  XmlParser parser_;

  // Parsing.
  std::string window_;  // inflated bytes from windowBase_ on (all the rest when not writing)
  std::uint64_t windowBase_ = 0;
  bool suspended_ = false;
  bool lastFed_ = false;
  bool ended_ = false;
  bool rowReady_ = false;
  int depth_ = 0;
  int skipBelow_ = 0;  // inside an element that is skipped whole, the depth it started at
  bool inSheetData_ = false, inRow_ = false, inCell_ = false, inInline_ = false, inRun_ = false,
       collectValue_ = false, collectText_ = false, inMerges_ = false;
  std::optional<std::size_t> dimensionLast_;
  std::optional<std::size_t> lastSeen_;
  std::uint64_t dimensionBegin_ = 0, dimensionEnd_ = 0;
  bool hasDimension_ = false;

  // The row being read.
  std::uint64_t rowNumber_ = 0;
  std::uint64_t rowBegin_ = 0, rowOpenEnd_ = 0, rowCloseBegin_ = 0, rowEnd_ = 0;
  bool rowSelfClosing_ = false;
  std::string rowPrefix_;
  std::vector<CellSpan> spans_;
  std::size_t spanCount_ = 0;
  std::vector<CellValue> values_;
  std::string rowText_;
  // The cell being read.
  std::size_t cellColumn_ = 0;
  bool rowHasCells_ = false;
  CellType cellType_ = CellType::kNumber;
  bool cellFormula_ = false, cellHasValue_ = false, cellHasInline_ = false;
  std::string cellValue_, cellInline_;

  // Writing.
  std::string out_;
  std::uint64_t copied_ = 0;  // input bytes before this offset are in out_ (or dropped)
  bool holding_ = true;
  std::optional<std::size_t> dimensionOut_;  // where the <dimension> tag is in out_
};

}  // namespace quorvane::ledger::workbook
