#pragma once

#include <string>
#include <vector>

#include "ledger/table.h"

namespace quorvane::ledger::workbook {

// The totals as a worksheet part of their own: a cell per OutputCell, numbers as number cells
// (so that they sum), texts as inline strings, in the workbook's namespace (strict or not).
std::string TotalsSheetXml(const TotalsTable& totals, bool strict);

// True when a sheet's first row is the totals' header line (and nothing else): a totals sheet
// of an earlier run.
bool IsTotalsHeader(const TableRow& first, const std::vector<std::string>& header);

}  // namespace quorvane::ledger::workbook
