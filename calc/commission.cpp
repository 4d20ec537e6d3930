#include "calc/commission.h"

#include <optional>

#include "calc/extended.h"
#include "calc/numeric_text.h"

namespace quorvane {
namespace {

// Texts of the validation messages, in code page 936.
constexpr std::string_view kErrorTitle = "Error";
constexpr std::string_view kPlatformTypeMissing =  // 平台类型选择错误
    "\xC6\xBD\xCC\xA8\xC0\xE0\xD0\xCD\xD1\xA1\xD4\xF1\xB4\xED\xCE\xF3";
constexpr std::string_view kMessageTypeMissing =  // 短信类型选择错误
    "\xB6\xCC\xD0\xC5\xC0\xE0\xD0\xCD\xD1\xA1\xD4\xF1\xB4\xED\xCE\xF3";
constexpr std::string_view kSalesLevelMissing =  // 销售类型选择错误
    "\xCF\xFA\xCA\xDB\xC0\xE0\xD0\xCD\xD1\xA1\xD4\xF1\xB4\xED\xCE\xF3";
constexpr std::string_view kCustomerTypeMissing =  // 客户类型选择错误
    "\xBF\xCD\xBB\xA7\xC0\xE0\xD0\xCD\xD1\xA1\xD4\xF1\xB4\xED\xCE\xF3";

constexpr double kTeamCommissionFactor = 0.3;

using Working = CommissionWorking;

// The first of two options of a group that is selected; the second is asked only when the
// first is not.
std::optional<bool> FirstOptionSelected(FormAccess& form, Control first, Control second) {
  if (form.IsChecked(first)) {
    return true;
  }
  if (form.IsChecked(second)) {
    return false;
  }
  return std::nullopt;
}

// Asks the selections in the order platform type, message type (正规 only), sales level,
// customer type, and notes the rule they choose; the first missing one is reported and ends the
// command. No edit box is read before every selection the rule needs is known.
bool ChooseRule(FormAccess& form, Working& rule) {
  const auto regularPlatform =
      FirstOptionSelected(form, role::kRegularPlatform, role::kBigFourPlatform);
  if (!regularPlatform) {
    form.ShowMessage(kPlatformTypeMissing, kOkButtonOnly, kErrorTitle);
    return false;
  }
  rule.platform = *regularPlatform ? Working::Platform::kRegular : Working::Platform::kBigFour;
  if (*regularPlatform) {
    // 正规: the base cost follows the message type.
    const auto supermarket =
        FirstOptionSelected(form, role::kSupermarketMessages, role::kIndustryMessages);
    if (!supermarket) {
      form.ShowMessage(kMessageTypeMissing, kOkButtonOnly, kErrorTitle);
      return false;
    }
    rule.messageType =
        *supermarket ? Working::MessageType::kSupermarket : Working::MessageType::kIndustry;
    rule.baseCost = *supermarket ? 0.028 : 0.025;
  }
  const auto s1ToS3 = FirstOptionSelected(form, role::kLevelS1ToS3, role::kLevelS4ToS7);
  if (!s1ToS3) {
    form.ShowMessage(kSalesLevelMissing, kOkButtonOnly, kErrorTitle);
    return false;
  }
  rule.salesLevel = *s1ToS3 ? Working::SalesLevel::kS1ToS3 : Working::SalesLevel::kS4ToS7;
  if (!*regularPlatform) {
    // 四大: the base cost follows the sales level; the message type is never asked.
    rule.messageType = Working::MessageType::kSupermarket;  // not asked: no meaning here
    rule.baseCost = *s1ToS3 ? 0.045 : 0.04;
  }
  const auto newCustomer = FirstOptionSelected(form, role::kNewCustomer, role::kExistingCustomer);
  if (!newCustomer) {
    form.ShowMessage(kCustomerTypeMissing, kOkButtonOnly, kErrorTitle);
    return false;
  }
  rule.customer = *newCustomer ? Working::Customer::kNew : Working::Customer::kExisting;
  rule.commissionRate = *newCustomer ? 0.3 : 0.2;
  return true;
}

double ReadNumber(FormAccess& form, Control editBox) {
  return TextToNumber(form.GetText(editBox));
}

// Every operation is done in the extended format and rounded to double exactly where the
// finance department's rule rounds; only D × Q stays extended. Each operand and rounded value
// goes into the record as it is formed.
void Compute(FormAccess& form, Working& w) {
  w.unitPrice = ReadNumber(form, role::kUnitPrice);
  w.netUnitPrice =
      (Extended::FromDouble(w.unitPrice) - Extended::FromDouble(w.baseCost)).ToDouble();
  w.quantity = ReadNumber(form, role::kQuantity);
  const Extended netAmount =
      Extended::FromDouble(w.netUnitPrice) * Extended::FromDouble(w.quantity);
  w.salesPart = (netAmount * Extended::FromDouble(w.commissionRate)).ToDouble();
  if (w.salesLevel == Working::SalesLevel::kS1ToS3) {
    w.teamCommission = w.teamFactor = w.teamPart = 0;
    w.result = w.salesPart;
    return;
  }
  w.teamCommission = ReadNumber(form, role::kTeamCommission);
  w.teamFactor = kTeamCommissionFactor;
  w.teamPart =
      (Extended::FromDouble(w.teamCommission) * Extended::FromDouble(w.teamFactor)).ToDouble();
  w.result = (Extended::FromDouble(w.salesPart) + Extended::FromDouble(w.teamPart)).ToDouble();
}

}  // namespace

void OnCalculateClicked(FormAccess& form, CommissionWorking* working) {
  // Without a caller's record the run works in one of its own, which costs nothing to make.
  CommissionWorking ownRecord;
  CommissionWorking& record = working != nullptr ? *working : ownRecord;
  record.completed = false;
  if (!ChooseRule(form, record)) {
    return;
  }
  Compute(form, record);
  record.resultText = NumberToText(record.result);
  record.completed = true;
  form.SetText(role::kIndividualCommission, record.resultText.view());
}

}  // namespace quorvane
