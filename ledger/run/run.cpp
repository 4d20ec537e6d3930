#include "ledger/run/run.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calc/commission.h"
#include "ledger/run/cells.h"
#include "ledger/run/columns.h"
#include "ledger/run/messages.h"
#include "ledger/run/row_form.h"
#include "ledger/run/totals.h"
#include "ledger/run/working.h"

namespace quorvane::ledger {
namespace {

constexpr std::uint64_t kProgressEvery = 4096;
constexpr std::size_t kMessageRowsShown = 10;
// A cell quoted in a 提示 is shown this far: the message must stay readable in its cell.
constexpr std::size_t kQuotedCharacters = 50;

constexpr std::array<Column, 4> kSelectionColumns = {Column::kPlatformType, Column::kMessageType,
                                                     Column::kSalesLevel, Column::kCustomerType};

// The words of a row's 提示 in the file's encoding.
struct NoteWords {
  explicit NoteWords(Encoding encoding)
      : separator(FromUtf8(kNoteSeparator, encoding)),
        notAUsableAmount(FromUtf8(kNotAUsableAmount, encoding)) {
    for (std::size_t i = 0; i < kCellProblemCount; ++i) {
      const std::string_view words = CellProblemWords(static_cast<CellProblem>(i));
      problems[i] = FromUtf8(words, encoding);
      quotesCell[i] = words.ends_with("：");
    }
  }

  std::array<std::string, kCellProblemCount> problems;
  std::array<bool, kCellProblemCount> quotesCell{};
  std::string separator;
  std::string notAUsableAmount;
};

// The start of a text in the given encoding, at most `limit` characters, then "…".
void AppendQuoted(std::string_view text, const LedgerTexts& texts, std::string& out) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (texts.encoding == Encoding::kGbk) {
      length = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
    } else if (byte >= 0xC0) {
      length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    }
    if (++characters > kQuotedCharacters) {
      out += texts.encoding == Encoding::kGbk ? FromUtf8("…", Encoding::kGbk) : "…";
      return;
    }
    length = std::min(length, text.size() - i);
    out.append(text, i, length);
    i += length;
  }
}

// "<column><why>：<cell>", the one wording of every cell a row is refused for.
void AppendRefusal(const RefusedCell& cell, const LedgerTexts& texts, const NoteWords& words,
                   std::string& out) {
  const auto problem = static_cast<std::size_t>(cell.problem);
  out += texts.Name(cell.column);
  out += words.problems[problem];
  if (words.quotesCell[problem]) {
    AppendQuoted(cell.text, texts, out);
  }
}

CellProblem SelectionProblem(const Cell& cell) noexcept {
  switch (cell.kind) {
    case CellKind::kError:
      return CellProblem::kErrorValue;
    case CellKind::kBoolean:
      return CellProblem::kLogicalValue;
    case CellKind::kNoSavedResult:
      return CellProblem::kNoSavedResult;
    default:
      return CellProblem::kNotRecognised;
  }
}

// NumberToText writes a value that is no finite number as "1.#INF", "-1.#IND" and the like.
bool IsFiniteNumberText(std::string_view text) noexcept {
  return text.find('#') == std::string_view::npos;
}

class LedgerRun {
 public:
  LedgerRun(Table& table, const LedgerOptions& options)
      : table_(table),
        options_(options),
        texts_(table.encoding(), GroupColumn(options)),
        words_(table.encoding()),
        form_(texts_, table.numberStyle()),
        workingWriter_(table.encoding()) {}

  LedgerSummary Run() {
    summary_.table = table_.Description();
    summary_.headerRow = table_.headerRow();
    TableRow row;
    bool started = false;
    while (table_.NextRow(row)) {
      if (started) {
        ProcessRow(row);
      } else if (row.number == summary_.headerRow) {
        StartLedger(row);
        started = true;
      } else {
        table_.KeepRow();  // above the header: a title, a date, a blank line
      }
    }
    if (!started) {
      throw std::logic_error("the table's header row never came");
    }
    if (totals_) {
      summary_.groups = totals_->groups();
      summary_.grandTotal = totals_->GrandTotal();
    }
    summary_.totalsWritten = table_.Finish(totals_ ? &*totals_ : nullptr);
    return summary_;
  }

 private:
  void StartLedger(const TableRow& header) {
    const HeaderMatch match = MatchHeader(header, texts_);
    if (match.duplicate) {
      const std::size_t first = *match.places.At(*match.duplicate);
      throw LedgerError(Failure::kDuplicateColumn,
                        {.text = ToUtf8(texts_.Name(*match.duplicate), texts_.encoding),
                         .count = first + 1,
                         .limit = match.duplicateAt + 1});
    }
    places_ = match.places;
    if (options_.groupBy && !places_.At(Column::kGroup)) {
      throw LedgerError(Failure::kGroupColumnMissing, {.text = *options_.groupBy});
    }
    summary_.grouped = places_.At(Column::kGroup).has_value();
    summary_.groupColumn = GroupColumn(options_);
    if (summary_.grouped) {
      totals_.emplace(texts_.encoding, texts_.Name(Column::kGroup));
    }

    // The output columns that the header lacks go after the columns the table uses, in this
    // order, where the table puts them.
    const std::vector<Column> added = AddedColumns(places_, options_.working);
    std::size_t next = table_.WriteHeader(AnnouncedOutputs(places_, texts_, options_.working));
    for (const Column column : added) {
      places_.Set(column, next++);
    }
  }

  const Cell& CellOf(const TableRow& row, Column column) const noexcept {
    static const Cell kMissing;
    const auto at = places_.At(column);
    return at ? row.At(*at) : kMissing;
  }

  bool HoldsTotalWord(std::string_view text) const {
    return std::any_of(texts_.totalWords.begin(), texts_.totalWords.end(),
                       [&](const std::string& word) { return text.find(word) != text.npos; });
  }

  // A total row: 合计, 总计 or 小计 in one of its cells, and no selection (a total word in a
  // selection cell is a label, not a selection).
  bool IsTotalRow(const TableRow& row, const std::array<Selection, 4>& selections) const {
    for (std::size_t i = 0; i < kSelectionColumns.size(); ++i) {
      if (selections[i] != Selection::kNone &&
          !(selections[i] == Selection::kUnknown &&
            HoldsTotalWord(CellOf(row, kSelectionColumns[i]).text))) {
        return false;
      }
    }
    return std::any_of(row.cells.begin(), row.cells.end(),
                       [&](const Cell& cell) { return HoldsTotalWord(cell.text); });
  }

  // A row after the header: a sale, evaluated, recorded and written; or a blank or total row,
  // kept as it is.
  void ProcessRow(const TableRow& row) {
    const Evaluation evaluation = Evaluate(row);
    if (!evaluation.sale) {
      table_.KeepRow();
      return;
    }
    Record(row, evaluation);
    Write(evaluation);
    if (summary_.rowsRead % kProgressEvery == 0 && options_.onProgress) {
      options_.onProgress({table_.bytesRead(), summary_.rowsRead});
    }
  }

  // What the run makes of a row: whether it is a sale, and for a sale its 个提 (none when it has
  // a 提示), with the 提示 in note_ and the 明细 in working_. Reads the row's cells and writes
  // nothing.
  struct Evaluation {
    bool sale = false;
    std::string_view result{};
    bool computed = false;  // a usable 个提, no 提示
  };

  Evaluation Evaluate(const TableRow& row) {
    std::array<Selection, 4> selections{};
    for (std::size_t i = 0; i < kSelectionColumns.size(); ++i) {
      selections[i] =
          ReadSelection(CellOf(row, kSelectionColumns[i]), kSelectionColumns[i], texts_);
    }
    // Blank rows and total rows are no sales. A row with a selection is neither; only the
    // others need a look at every cell.
    if (selections[0] != Selection::kFirst && selections[0] != Selection::kSecond &&
        (row.IsBlank() || IsTotalRow(row, selections))) {
      return {};
    }
    Evaluation evaluation{.sale = true};
    note_.clear();
    working_.clear();
    refused_.clear();
    for (std::size_t i = 0; i < kSelectionColumns.size(); ++i) {
      if (selections[i] == Selection::kUnknown) {
        const Cell& cell = CellOf(row, kSelectionColumns[i]);
        refused_.push_back({kSelectionColumns[i], SelectionProblem(cell), cell.text});
      }
    }
    form_.Start({selections, &CellOf(row, Column::kUnitPrice), &CellOf(row, Column::kQuantity),
                 &CellOf(row, Column::kTeamCommission)});
    if (refused_.empty()) {
      OnCalculateClicked(form_, &record_);
      if (!form_.shownMessage().empty()) {
        // A missing selection: the window's own message.
        if (texts_.encoding == Encoding::kGbk) {
          note_.assign(form_.shownMessage());
        } else {
          AppendUtf8FromCp936(form_.shownMessage(), note_);
        }
      } else if (form_.refused().empty()) {
        evaluation.result = form_.result();
        if (!IsFiniteNumberText(evaluation.result)) {
          note_ = words_.notAUsableAmount;
        }
        if (options_.working) {
          workingWriter_.Append(record_, working_);
        }
      }
    } else {
      // The rule cannot run on an unknown selection; the number cells it would read are
      // checked all the same, so that the row names every cell to mend at once.
      form_.GetText(role::kUnitPrice);
      form_.GetText(role::kQuantity);
      if (selections[2] == Selection::kSecond) {
        form_.GetText(role::kTeamCommission);
      }
    }
    if (!form_.refused().empty()) {
      refused_.insert(refused_.end(), form_.refused().begin(), form_.refused().end());
    }
    if (!refused_.empty()) {
      evaluation.result = {};
      WordRefusals();
    }
    evaluation.computed = !evaluation.result.empty() && note_.empty();
    return evaluation;
  }

  // Counts a sale in the summary and in its group's totals.
  void Record(const TableRow& row, const Evaluation& evaluation) {
    ++summary_.rowsRead;
    if (totals_) {
      // A total row's label in the name column of a sale is no salesperson: the row counts
      // under （无）, so that the totals still add up to the 个提 column.
      std::string_view name = TrimCell(CellOf(row, Column::kGroup).text, texts_);
      if (std::find(texts_.totalWords.begin(), texts_.totalWords.end(), name) !=
          texts_.totalWords.end()) {
        name = {};
      }
      totals_->AddRow(name, evaluation.computed, evaluation.result);
    }
    if (evaluation.computed) {
      ++summary_.computed;
    } else {
      ++summary_.withMessage;
      if (summary_.firstMessageRows.size() < kMessageRowsShown) {
        summary_.firstMessageRows.push_back(row.number);
      }
    }
  }

  // The 提示 of a refused row: every refused cell, in the order of the columns.
  void WordRefusals() {
    const auto position = [&](const RefusedCell& cell) {
      return places_.At(cell.column).value_or(static_cast<std::size_t>(-1));
    };
    std::stable_sort(
        refused_.begin(), refused_.end(),
        [&](const RefusedCell& a, const RefusedCell& b) { return position(a) < position(b); });
    note_.clear();
    for (const RefusedCell& cell : refused_) {
      if (!note_.empty()) {
        note_ += words_.separator;
      }
      AppendRefusal(cell, texts_, words_, note_);
    }
  }

  // Writes a sale with its 个提, 提示 and (when written) 明细.
  void Write(const Evaluation& evaluation) {
    const std::string_view result = evaluation.result;
    std::array<OutputCell, 3> cells = {OutputCell{*places_.At(Column::kResult), result,
                                                  !result.empty() && IsFiniteNumberText(result)},
                                       OutputCell{*places_.At(Column::kNote), note_, false},
                                       OutputCell{}};
    std::size_t count = 2;
    if (const auto working = places_.At(Column::kWorking)) {
      cells[count++] = {*working, working_, false};
    }
    table_.WriteRow(std::span(cells.data(), count));
  }

  Table& table_;
  const LedgerOptions& options_;
  LedgerTexts texts_;
  NoteWords words_;
  RowForm form_;
  CommissionWorking record_;
  WorkingWriter workingWriter_;
  std::optional<Totals> totals_;
  ColumnPlaces places_;
  LedgerSummary summary_;
  std::vector<RefusedCell> refused_;
  std::string note_;
  std::string working_;
};

}  // namespace

std::string GroupColumn(const LedgerOptions& options) {
  return options.groupBy.value_or(std::string(kDefaultGroupColumn));
}

LedgerSummary RunLedger(Table& table, const LedgerOptions& options) {
  return LedgerRun(table, options).Run();
}

LedgerSummary ProcessLedger(ByteSource& input, TableOutputs& outputs,
                            const LedgerOptions& options) {
  const LedgerHeaderTest header(GroupColumn(options), options.working);
  const std::unique_ptr<Table> table = OpenTable(input, outputs, options.table, header);
  return RunLedger(*table, options);
}

}  // namespace quorvane::ledger
