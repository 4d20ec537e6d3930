#pragma once

#include <cstdint>

#include "calc/form_access.h"
#include "calc/numeric_text.h"

namespace quorvane {

// One run of the commission rule as it went: the options it chose, the numbers it read and each
// value it rounded to double, exactly as it used them. The run fills it as it computes, for a
// caller that shows the working beside the result; the window asks for none. The members have
// no initial values, so that the record a run keeps for itself costs nothing: a run sets
// `completed` and, when it completes, every other member.
struct CommissionWorking {
  enum class Platform : std::uint8_t { kRegular, kBigFour };          // 正规, 四大
  enum class MessageType : std::uint8_t { kSupermarket, kIndustry };  // 商超, 行业
  enum class SalesLevel : std::uint8_t { kS1ToS3, kS4ToS7 };
  enum class Customer : std::uint8_t { kNew, kExisting };  // 新客户, 老客户

  // True when every selection was made and the rule wrote its result; otherwise the rule showed
  // a message and nothing below is meaningful.
  bool completed;
  Platform platform;
  MessageType messageType;  // asked and used under 正规 only (kSupermarket under 四大)
  SalesLevel salesLevel;
  Customer customer;

  double unitPrice;       // P, as read
  double baseCost;        // by the message type under 正规, by the level under 四大
  double netUnitPrice;    // D = P - base cost, rounded to double
  double quantity;        // Q, as read
  double commissionRate;  // by the customer type
  double salesPart;       // B = D × Q × rate, rounded once: D × Q stays extended
  // Read and computed under S4-S7 only; 0 under S1-S3.
  double teamCommission;  // T, as read
  double teamFactor;
  double teamPart;        // M = T × team factor, rounded to double
  double result;          // B under S1-S3, B + M rounded to double under S4-S7
  NumberText resultText;  // the text written into the output field
};

// The click of "计算": asks the four selections in their fixed order, picks the commission
// rule, reads the input texts the rule needs and writes the individual commission into the
// output field, or shows the validation message of the first missing selection. Given a
// record, fills it with this run's working as it goes.
void OnCalculateClicked(FormAccess& form, CommissionWorking* working = nullptr);

}  // namespace quorvane
