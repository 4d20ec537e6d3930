/*
 * Passes rows to the HeaderTest until one within kHeaderSearchRows passes. Along the way it keeps
 * the missing columns of the closest miss, so that Fail can report them.
 */
#include "ledger/table/header_search.h"

namespace quorvane::ledger {

std::optional<HeaderVerdict> HeaderSearch::Offer(const TableRow& row, Encoding encoding) {
  if (row.number > kHeaderSearchRows) {
    return std::nullopt;
  }
  HeaderVerdict verdict = test_.Examine(row, encoding);
  if (verdict.IsHeader()) {
    return verdict;
  }
  // On a tie the earlier row is kept.
  if (closest_.empty() || verdict.missing.size() < closest_.size()) {
    closest_ = std::move(verdict.missing);
  }
  return std::nullopt;
}

void HeaderSearch::Fail(FailureData data) const {
  data.names = closest_;
  data.limit = kHeaderSearchRows;
  throw LedgerError(Failure::kNoHeader, std::move(data));
}

}  // namespace quorvane::ledger
