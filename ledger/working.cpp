#include "ledger/working.h"

#include <bit>

#include "calc/numeric_text.h"

namespace quorvane::ledger {
namespace {

using Working = CommissionWorking;

constexpr std::string_view kMinus = " - ";
constexpr std::string_view kEquals = " = ";
constexpr std::string_view kPlus = " + ";

// The place of a rule's name in WorkingWriter's table: one bit per choice. Under 四大 the message
// type is not part of the rule, and the record's value for it is ignored.
std::size_t RuleIndex(Working::Platform platform, Working::MessageType messageType,
                      Working::SalesLevel salesLevel, Working::Customer customer) {
  const bool bigFour = platform == Working::Platform::kBigFour;
  return (bigFour ? 8u : 0u) |
         (!bigFour && messageType == Working::MessageType::kIndustry ? 4u : 0u) |
         (salesLevel == Working::SalesLevel::kS4ToS7 ? 2u : 0u) |
         (customer == Working::Customer::kExisting ? 1u : 0u);
}

void AppendNumber(double value, std::string& out) {
  out += NumberToText(value).view();
}

// A number after an operator: in brackets when it is negative, so that "× -5" never appears.
void AppendOperand(std::string_view text, std::string& out) {
  if (text.front() == '-') {
    out += '(';
    out += text;
    out += ')';
  } else {
    out += text;
  }
}

void AppendOperand(double value, std::string& out) {
  AppendOperand(NumberToText(value).view(), out);
}

}  // namespace

WorkingWriter::WorkingWriter(Encoding encoding)
    : times_(FromUtf8(" × ", encoding)),
      closeTimes_(FromUtf8(") × ", encoding)),
      separator_(FromUtf8("；", encoding)) {
  for (const auto platform : {Working::Platform::kRegular, Working::Platform::kBigFour}) {
    for (const auto messageType :
         {Working::MessageType::kSupermarket, Working::MessageType::kIndustry}) {
      for (const auto salesLevel : {Working::SalesLevel::kS1ToS3, Working::SalesLevel::kS4ToS7}) {
        for (const auto customer : {Working::Customer::kNew, Working::Customer::kExisting}) {
          std::string name = platform == Working::Platform::kRegular ? "正规·" : "四大·";
          if (platform == Working::Platform::kRegular) {
            name += messageType == Working::MessageType::kSupermarket ? "商超·" : "行业·";
          }
          name += salesLevel == Working::SalesLevel::kS1ToS3 ? "S1-S3·" : "S4-S7·";
          name += customer == Working::Customer::kNew ? "新客户" : "老客户";
          name += "：(";
          ruleNames_[RuleIndex(platform, messageType, salesLevel, customer)] =
              FromUtf8(name, encoding);
        }
      }
    }
  }
}

const std::string& WorkingWriter::Around(CachedText& cache, std::string_view before, double value,
                                         std::string_view after) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (!cache.made || cache.bits != bits) {
    cache.text.assign(before);
    AppendOperand(value, cache.text);
    cache.text += after;
    cache.bits = bits;
    cache.made = true;
  }
  return cache.text;
}

void WorkingWriter::Append(const CommissionWorking& working, std::string& out) {
  if (!working.completed) {
    return;
  }
  // (P - base cost) × Q × rate = B
  out += ruleNames_[RuleIndex(working.platform, working.messageType, working.salesLevel,
                              working.customer)];
  AppendNumber(working.unitPrice, out);
  out += Around(baseCost_, kMinus, working.baseCost, closeTimes_);
  AppendOperand(working.quantity, out);
  out += Around(rate_, times_, working.commissionRate, kEquals);
  if (working.salesLevel == Working::SalesLevel::kS1ToS3) {
    // B is the result: its text is the one the run wrote.
    out += working.resultText.view();
    return;
  }
  const NumberText salesPart = NumberToText(working.salesPart);
  out += salesPart.view();
  // ；T × team factor = M
  out += separator_;
  AppendNumber(working.teamCommission, out);
  out += Around(teamFactor_, times_, working.teamFactor, kEquals);
  const NumberText teamPart = NumberToText(working.teamPart);
  out += teamPart.view();
  // ；B + M = R
  out += separator_;
  out += salesPart.view();
  out += kPlus;
  AppendOperand(teamPart.view(), out);
  out += kEquals;
  out += working.resultText.view();
}

}  // namespace quorvane::ledger
