#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/commission.h"
#include "calc/numeric_text.h"
#include "ledger/text/encoding.h"

namespace quorvane::ledger {

// Writes a row's working (明细) from the record of its run of the commission rule: the rule that
// applied, then its arithmetic with the row's own numbers in the order the rule works, each
// number as the window shows it. For example
//   正规·商超·S4-S7·新客户：(10 - 0.028) × 100 × 0.3 = 299.16；50 × 0.3 = 15；299.16 + 15 = 314.16
// 四大 rules have no message type; their base cost, chosen by the level, is the one in the
// formula. Under S1-S3 the working is its first step alone. An operand that is negative is in
// brackets after an operator ("× (-5)"). D × Q is never rounded by the rule, so it appears only
// inside its step. The last figure is always the text the run wrote as the result. Every
// character exists in code page 936, so a GBK ledger holds it as it is.
//
// One writer serves a whole ledger: the fixed texts are made once in the table's encoding, and
// the texts of the numbers that come back row after row (the rule's constants, the usual
// prices, quantities and team commissions) are kept rather than formatted again.
class WorkingWriter {
 public:
  explicit WorkingWriter(Encoding encoding);

  // Appends the working of a completed run to `out`; nothing for a run that stopped at a
  // missing selection.
  void Append(const CommissionWorking& working, std::string& out);

 private:
  // The window's text of a number, formatted once and kept while its slot in the memo is not
  // taken by another number. Valid until the next call.
  const NumberText& Text(double value);

  struct Memo {
    std::uint64_t bits;  // the number's bits
    NumberText text;
  };
  static constexpr int kMemoBits = 12;
  std::vector<Memo> memo_;  // slots by a hash of the bits, each starting as 0 and its text

  // The rule's names up to the first operand, "正规·商超·S4-S7·新客户：(", indexed by
  // RuleIndex.
  std::array<std::string, 16> ruleNames_;
  std::string times_;       // " × "
  std::string closeTimes_;  // ") × "
  std::string separator_;   // "；" between the steps
};

}  // namespace quorvane::ledger
