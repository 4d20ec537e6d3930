#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/commission.h"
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
// the texts of the rule's constants (base costs, rates, the team factor) are kept from row to
// row while they stay the same.
class WorkingWriter {
 public:
  explicit WorkingWriter(Encoding encoding);

  // Appends the working of a completed run to `out`; nothing for a run that stopped at a
  // missing selection.
  void Append(const CommissionWorking& working, std::string& out);

 private:
  // A fixed text around a number that changes rarely, made again only when the number changes.
  struct CachedText {
    std::uint64_t bits = 0;
    bool made = false;
    std::string text;
  };
  const std::string& Around(CachedText& cache, std::string_view before, double value,
                            std::string_view after);

  // The rule's names up to the first operand, "正规·商超·S4-S7·新客户：(", indexed by
  // RuleIndex.
  std::array<std::string, 16> ruleNames_;
  std::string times_;       // " × "
  std::string closeTimes_;  // ") × "
  std::string separator_;   // "；" between the steps
  CachedText baseCost_;     // " - 0.028) × "
  CachedText rate_;         // " × 0.3 = "
  CachedText teamFactor_;   // " × 0.3 = "
};

}  // namespace quorvane::ledger
