#pragma once

#include <string>
#include <string_view>

#include "calc/form_access.h"
#include "ledger/text/encoding.h"

namespace quorvane::ledger {

// What a selection cell says about its group: nothing selected, the group's first or second
// option, or a value that is neither.
enum class Selection { kNone, kFirst, kSecond, kUnknown };

// The ledger's own words, in the encoding of the file being read.
struct LedgerTexts {
  explicit LedgerTexts(Encoding fileEncoding);

  Encoding encoding;
  std::string ideographicSpace;
  std::string yuan;           // 元
  std::string notRecognised;  // 无法识别：
  // Column names.
  std::string platformType, messageType, salesLevel, customerType;
  std::string unitPrice, quantity, teamCommission;
  std::string individualCommission, message;
  // Selection values.
  std::string regular, bigFour, supermarket, industry, newCustomer, existingCustomer;
};

// The cell's text without the spaces (ASCII or ideographic) and tabs around it.
std::string_view TrimSpaces(std::string_view cell, const LedgerTexts& texts) noexcept;

Selection ReadPlatformType(std::string_view cell, const LedgerTexts& texts) noexcept;
Selection ReadMessageType(std::string_view cell, const LedgerTexts& texts) noexcept;
// The band S1-S3 or S4-S7, or a level S1 to S7, in either case.
Selection ReadSalesLevel(std::string_view cell, const LedgerTexts& texts) noexcept;
Selection ReadCustomerType(std::string_view cell, const LedgerTexts& texts) noexcept;

// True when the window reads the whole code page 936 text as one number: the number with only
// white space around it and at most one 元 after it, or nothing but white space (read as 0, as
// an empty box is). "1,234.50", which the window reads as 1, is not.
bool IsWholeNumber(std::string_view cp936) noexcept;

// One ledger row as the main window's controls: the selection cells answer IsChecked as the
// radio buttons would, the number cells are the edit boxes' texts, and what the rule writes
// or shows is kept as the row's result or message. A number cell that the rule reads and that
// is not wholly a number refuses the row: it then gets "<column>无法识别：<cell>" and no result.
class RowForm final : public FormAccess {
 public:
  explicit RowForm(const LedgerTexts& texts) : texts_(texts) {}

  struct Row {
    Selection platformType, messageType, salesLevel, customerType;
    std::string_view unitPrice, quantity, teamCommission;
  };
  // Forgets the previous row and answers from this one until the next call.
  void Start(const Row& row);

  bool IsChecked(Control radioButton) override;
  std::string GetText(Control editBox) override;
  void SetText(Control editBox, std::string_view text) override;
  int ShowMessage(std::string_view text, unsigned buttonCode, std::string_view title) override;

  // The result text, empty unless the rule wrote one and no cell was refused.
  std::string_view result() const noexcept { return refused_ ? std::string_view() : result_; }
  // The message for the row in the file's encoding, empty when there is none.
  std::string_view message() const noexcept { return message_; }

 private:
  void Refuse(std::string_view column, std::string_view cell);

  const LedgerTexts& texts_;
  Row row_{};
  std::string result_;
  std::string message_;
  bool refused_ = false;
};

}  // namespace quorvane::ledger
