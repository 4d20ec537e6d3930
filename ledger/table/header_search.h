#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ledger/table/table.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger {

// The search for a ledger's header among a table's first rows, which every format runs over
// the rows it can read (a CSV file under each separator and encoding, each sheet of a
// workbook): the first row, within kHeaderSearchRows, that the run's HeaderTest takes for the
// header. When there is none, the failure says which columns the closest row lacks.
class HeaderSearch {
 public:
  explicit HeaderSearch(const HeaderTest& test) : test_(test) {}

  // The verdict on a row read in `encoding` when it is the header; nothing for any other row,
  // and for every row past kHeaderSearchRows.
  std::optional<HeaderVerdict> Offer(const TableRow& row, Encoding encoding);

  // Throws the failure of a search that found no header (kNoHeader), with the closest row's
  // missing columns added to what the format says of its file in `data`.
  [[noreturn]] void Fail(FailureData data) const;

 private:
  const HeaderTest& test_;
  std::vector<std::string> closest_;  // the missing columns of the row that lacked fewest
};

}  // namespace quorvane::ledger
