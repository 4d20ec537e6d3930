/*
 * Answers a commission rule's calls on window controls from one ledger row: radio buttons from its
 * four selections, edit boxes from its number cells. It keeps what the rule writes into 个提 and the
 * first message it shows. Start must come before each row. GetText records each unreadable number
 * cell in refused_ and answers empty, so the rule can go on reading.
 */
#include "ledger/run/row_form.h"

namespace quorvane::ledger {
namespace {

// Indexes into Row::selections, in its order: platform, message, level, customer.
enum SelectionGroup { kPlatform, kMessage, kLevel, kCustomer };

}  // namespace

void RowForm::Start(const Row& row) {
  row_ = row;
  result_.clear();
  shown_.clear();
  refused_.clear();
}

bool RowForm::IsChecked(Control radioButton) {
  const auto is = [&](SelectionGroup group, Selection option) {
    return row_.selections[group] == option;
  };
  switch (radioButton) {
    case role::kRegularPlatform:
      return is(kPlatform, Selection::kFirst);
    case role::kBigFourPlatform:
      return is(kPlatform, Selection::kSecond);
    case role::kSupermarketMessages:
      return is(kMessage, Selection::kFirst);
    case role::kIndustryMessages:
      return is(kMessage, Selection::kSecond);
    case role::kLevelS1ToS3:
      return is(kLevel, Selection::kFirst);
    case role::kLevelS4ToS7:
      return is(kLevel, Selection::kSecond);
    case role::kNewCustomer:
      return is(kCustomer, Selection::kFirst);
    case role::kExistingCustomer:
      return is(kCustomer, Selection::kSecond);
    // Any other control reads as unchecked.
    default:
      return false;
  }
}

std::string RowForm::GetText(Control editBox) {
  const Cell* cell = nullptr;
  Column column{};
  switch (editBox) {
    case role::kUnitPrice:
      cell = row_.unitPrice, column = Column::kUnitPrice;
      break;
    case role::kQuantity:
      cell = row_.quantity, column = Column::kQuantity;
      break;
    case role::kTeamCommission:
      cell = row_.teamCommission, column = Column::kTeamCommission;
      break;
    default:
      return {};
  }
  // An absent column is read as a default Cell instead of a null pointer, so it is checked like
  // any other cell.
  static const Cell kMissing;
  if (cell == nullptr) {
    cell = &kMissing;
  }
  const NumberCell number = ReadNumberCell(*cell, texts_, style_, scratch_);
  if (number.problem != CellProblem::kNone) {
    // The refusal holds a view of cell->text, valid only while the row's cells live.
    refused_.push_back({column, number.problem, cell->text});
    return {};
  }
  return std::string(number.text);
}

void RowForm::SetText(Control editBox, std::string_view text) {
  // Only 个提 is kept; writes to other boxes are dropped.
  if (editBox == role::kIndividualCommission) {
    result_.assign(text);
  }
}

int RowForm::ShowMessage(std::string_view text, unsigned /*buttonCode*/,
                         std::string_view /*title*/) {
  // Only the first message is kept; 0 answers every prompt.
  if (shown_.empty()) {
    shown_.assign(text);
  }
  return 0;
}

}  // namespace quorvane::ledger
