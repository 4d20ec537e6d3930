#pragma once

#include <array>
#include <string>
#include <string_view>

#include "calc/form_access.h"
#include "ledger/run/cells.h"
#include "ledger/run/columns.h"

namespace quorvane::ledger {

// A cell the rule read and could not be paid on, and why.
struct RefusedCell {
  Column column;
  CellProblem problem;
  std::string_view text;  // the cell as it stands in the file
};

// One ledger row as the main window's controls: the selection cells answer IsChecked as the
// radio buttons would, the number cells are the edit boxes' texts, and what the rule writes
// or shows is kept. A number cell the rule reads that cannot be paid on is refused: the rule
// reads the next ones all the same (so that the row names every such cell), and the row gets
// no result.
class RowForm final : public FormAccess {
 public:
  RowForm(const LedgerTexts& texts, NumberStyle style) : texts_(texts), style_(style) {}

  struct Row {
    std::array<Selection, 4> selections;  // platform, message, sales level, customer type
    const Cell* unitPrice;
    const Cell* quantity;
    const Cell* teamCommission;
  };
  // Forgets the previous row and answers from this one until the next call.
  void Start(const Row& row);

  bool IsChecked(Control radioButton) override;
  std::string GetText(Control editBox) override;
  void SetText(Control editBox, std::string_view text) override;
  int ShowMessage(std::string_view text, unsigned buttonCode, std::string_view title) override;

  // What the rule wrote into 个提, empty when it wrote nothing.
  std::string_view result() const noexcept { return result_; }
  // The message the rule showed (code page 936, the window's own text), empty when none.
  std::string_view shownMessage() const noexcept { return shown_; }
  // The number cells the rule read that could not be paid on, in the order it read them.
  const std::vector<RefusedCell>& refused() const noexcept { return refused_; }

 private:
  const LedgerTexts& texts_;
  NumberStyle style_;
  Row row_{};
  std::string result_;
  std::string shown_;
  std::vector<RefusedCell> refused_;
  std::string scratch_;
};

}  // namespace quorvane::ledger
