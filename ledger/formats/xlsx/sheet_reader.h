#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/formats/xlsx/cell_text.h"
#include "ledger/formats/xlsx/namespaces.h"
#include "ledger/formats/xlsx/shared_strings.h"
#include "ledger/package/entry_worker.h"
#include "ledger/package/xml_parser.h"
#include "ledger/table/table.h"

namespace quorvane::ledger::xlsx {

// The most bytes one row of a sheet may take, its XML and its texts alike. A spreadsheet's row
// holds at most 16,384 cells, and a ledger's row a few hundred bytes: a row that runs past this
// is refused rather than held in memory.
inline constexpr std::size_t kMaxRowBytes = std::size_t{8} << 20;

// What a cell's formula means for replacing the cell: none; one of its own; the master of a
// shared formula, whose range other cells point at by its index; a cell that points at one;
// the master of an array formula or a data table, which fills its range.
enum class FormulaKind : std::uint8_t { kNone, kOwn, kSharedMaster, kShared, kArrayMaster };

// A cell element of the row just read, where it is in the part.
struct SheetCell {
  std::size_t column = 0;
  std::uint64_t begin = 0, end = 0;  // the <c> element's bytes
  std::string_view style;            // its `s`, empty when none; valid until the next row
  bool holdsContent = false;         // a value or a formula: what replacing it would lose
  FormulaKind formula = FormulaKind::kNone;
  CellRange range{};  // a master's range
};

// The row just read: its number and where its tags are, and every cell element in it.
struct SheetRow {
  std::uint64_t number = 0;
  std::uint64_t begin = 0, openEnd = 0;   // <row …>
  std::uint64_t closeBegin = 0, end = 0;  // </row>; both openEnd for <row …/>
  bool selfClosing = false;
  std::string_view prefix;  // of <x:row>, usually none
  std::span<const SheetCell> cells;
};

// A worksheet part read row by row as it is inflated and parsed. It gives each row's cells as
// the ledger reads them (TableRow) and where every cell element lies, so that a splicer can
// write the part back changing only what it must; it checks what spreadsheets rely on (rows
// in order within the sheet's 1,048,576, each cell in its row and column, known cell types)
// and refuses a damaged sheet with a LedgerError that names the sheet.
class SheetReader final : private package::XmlHandler {
 public:
  struct Options {
    std::string sheetName;  // for messages
    // The workbook asks for every formula to be calculated again when it is opened: their
    // saved results are placeholders, not results.
    bool formulasUncalculated = false;
    // The part's bytes are kept from the row being read on, for a splicer (Bytes, Release);
    // without, they are dropped as soon as they are parsed.
    bool keepBytes = false;
  };

  SheetReader(package::InflatedSource& source, std::string part, const SharedStrings& strings,
              Options options);
  SheetReader(const SheetReader&) = delete;
  SheetReader& operator=(const SheetReader&) = delete;

  enum class Step : std::uint8_t {
    kRow,      // a row is complete
    kBetween,  // a piece of the part was parsed outside any row (only when keeping bytes)
    kEnd,      // the whole part is parsed
  };
  Step Advance();
  // Advances to the next row; false at the end of the part.
  bool NextRow();

  const SheetRow& row() const noexcept { return row_; }
  // The row's cells as the ledger reads them, dense from column A; valid until the next row.
  void Fill(TableRow& row) const;

  // The sheet's <dimension> (read before its first row) and where its tag is, if it has one.
  const std::optional<CellRange>& dimension() const noexcept { return dimension_; }
  std::uint64_t dimensionBegin() const noexcept { return dimensionBegin_; }
  std::uint64_t dimensionEnd() const noexcept { return dimensionEnd_; }
  // The last column any cell read so far is in; nothing before any.
  std::optional<std::size_t> lastColumnSeen() const noexcept { return lastSeen_; }
  // Called for each merged range (<mergeCell>), which follow the rows.
  std::function<void(const CellRange&)> onMergedRange;

  // Keeping bytes: every byte before stable() belongs to no row that has not been returned yet.
  std::uint64_t stable() const noexcept { return inRow_ ? rowBegin_ : stable_; }
  // The end of the bytes read so far, and the bytes of [from, to) among them (not released).
  std::uint64_t bytesEnd() const noexcept { return windowBase_ + window_.size(); }
  std::string_view Bytes(std::uint64_t from, std::uint64_t to) const noexcept;
  // Bytes before `offset` are not asked for again.
  void Release(std::uint64_t offset) noexcept { released_ = std::max(released_, offset); }

  const std::string& sheetName() const noexcept { return options_.sheetName; }
  std::uint64_t bytesRead() const noexcept { return bytesEnd(); }

  // Refuses the sheet as damaged (not as spreadsheets write it), saying what was found; the
  // row is the one being read unless the data names one.
  [[noreturn]] void Damaged(Failure kind, FailureData data = {}) const;

 private:
  // What a cell's `t` says its value is.
  enum class CellType : std::uint8_t {
    kNumber,
    kShared,
    kInlineString,
    kFormulaString,
    kBoolean,
    kError,
    kDate
  };
  struct CellValue {
    std::size_t column;
    CellKind kind;
    const char* shared;  // the text in the shared-string table, or nullptr for rowText_
    std::size_t offset, size;
  };

  void OnStart(const package::XmlName& name, const char** attributes) override;
  void OnEnd(const package::XmlName& name) override;
  void OnText(std::string_view text) override;
  void StartRow(const char** attributes);
  void NumberRow(std::uint64_t number);
  void StartCell(const char** attributes);
  void StartFormula(const char** attributes);
  void EndCell();
  void EndRow();
  void NoteStable() noexcept;
  void CheckRowSize() const;

  package::InflatedSource& source_;
  const SharedStrings& strings_;
  Options options_;
  package::XmlParser parser_;

  // The part's bytes from windowBase_ on.
  std::string window_;
  std::uint64_t windowBase_ = 0;
  std::uint64_t released_ = 0;
  std::uint64_t stable_ = 0;
  bool suspended_ = false;
  bool lastFed_ = false;
  bool ended_ = false;
  bool rowReady_ = false;

  // Where the parse is.
  int depth_ = 0;
  int skipBelow_ = 0;  // inside an element that is skipped whole, the depth it started at
  bool inSheetData_ = false, inRow_ = false, inCell_ = false, inInline_ = false, inRun_ = false,
       collectValue_ = false, collectText_ = false, inMerges_ = false;
  std::optional<CellRange> dimension_;
  std::uint64_t dimensionBegin_ = 0, dimensionEnd_ = 0;
  std::optional<std::size_t> lastSeen_;

  // The row being read.
  std::uint64_t previousRow_ = 0;
  std::optional<std::uint64_t> rowNumber_;  // none until its `r` or a cell's reference says
  std::uint64_t rowBegin_ = 0;
  SheetRow row_;
  std::vector<SheetCell> cells_;
  std::size_t cellCount_ = 0;
  std::vector<CellValue> values_;
  std::string rowText_;
  std::string styles_;  // the row's cells' `s`, one after the other
  std::vector<std::pair<std::size_t, std::size_t>> styleSpans_;
  // The cell being read.
  std::size_t cellColumn_ = 0;
  std::optional<CellReference> cellReference_;
  bool rowHasCells_ = false;
  CellType cellType_ = CellType::kNumber;
  FormulaKind cellFormula_ = FormulaKind::kNone;
  CellRange cellRange_{};
  bool cellHasValue_ = false, cellHasInline_ = false;
  std::string cellValue_, cellInline_;
};

}  // namespace quorvane::ledger::xlsx
