#include "ledger/run/working.h"

#include <bit>
#include <cstring>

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

// Builds one working in a buffer on the stack, so that the caller's string grows once per row.
// The longest working takes at most 312 bytes: a rule's name of 36, eleven numbers of at most 20
// characters each with their brackets, and 34 of fixed texts between them.
class Line {
 public:
  void Put(std::string_view text) noexcept {
    std::memcpy(next_, text.data(), text.size());
    next_ += text.size();
  }
  // A number's text: the whole of its fixed-size buffer is copied, which the compiler does in
  // two moves, and the line moves on by the text's length.
  void Put(const NumberText& number) noexcept {
    std::memcpy(next_, number.view().data(), NumberText::kCapacity);
    next_ += number.view().size();
  }
  // A number after an operator: in brackets when it is negative, so that "× -5" never appears.
  void PutOperand(const NumberText& number) noexcept {
    const bool negative = number.view().front() == '-';
    if (negative) {
      *next_++ = '(';
    }
    Put(number);
    if (negative) {
      *next_++ = ')';
    }
  }
  std::string_view view() const noexcept {
    return {chars_, static_cast<std::size_t>(next_ - chars_)};
  }

 private:
  // Room for the longest line and the slack of one number's whole buffer after it.
  char chars_[512];
  char* next_ = chars_;
};

}  // namespace

WorkingWriter::WorkingWriter(Encoding encoding)
    : memo_(std::size_t{1} << kMemoBits, Memo{0, NumberToText(0.0)}),
      times_(FromUtf8(" × ", encoding)),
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

const NumberText& WorkingWriter::Text(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  Memo& memo = memo_[(bits * 0x9E3779B97F4A7C15) >> (64 - kMemoBits)];
  if (memo.bits != bits) {
    memo.bits = bits;
    memo.text = NumberToText(value);
  }
  return memo.text;
}

void WorkingWriter::Append(const CommissionWorking& working, std::string& out) {
  if (!working.completed) {
    return;
  }
  Line line;
  // (P - base cost) × Q × rate = B
  line.Put(ruleNames_[RuleIndex(working.platform, working.messageType, working.salesLevel,
                                working.customer)]);
  line.Put(Text(working.unitPrice));
  line.Put(kMinus);
  line.PutOperand(Text(working.baseCost));
  line.Put(closeTimes_);
  line.PutOperand(Text(working.quantity));
  line.Put(times_);
  line.PutOperand(Text(working.commissionRate));
  line.Put(kEquals);
  if (working.salesLevel == Working::SalesLevel::kS1ToS3) {
    // B is the result: its text is the one the run wrote.
    line.Put(working.resultText);
  } else {
    const NumberText salesPart = Text(working.salesPart);
    line.Put(salesPart);
    // ；T × team factor = M
    line.Put(separator_);
    line.Put(Text(working.teamCommission));
    line.Put(times_);
    line.PutOperand(Text(working.teamFactor));
    line.Put(kEquals);
    const NumberText teamPart = Text(working.teamPart);
    line.Put(teamPart);
    // ；B + M = R
    line.Put(separator_);
    line.Put(salesPart);
    line.Put(kPlus);
    line.PutOperand(teamPart);
    line.Put(kEquals);
    line.Put(working.resultText);
  }
  out += line.view();
}

}  // namespace quorvane::ledger
