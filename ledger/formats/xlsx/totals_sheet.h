#pragma once

#include <string>
#include <vector>

#include "ledger/package/zip_package.h"
#include "ledger/table/table.h"

namespace quorvane::ledger::xlsx {

// Writes the totals as a worksheet part of their own, the entry `like` of `writer`: a cell per
// OutputCell, numbers as number cells (so that they sum), texts as inline strings, in the
// workbook's namespace (strict or not), columns wide enough to show every text whole. Written
// as it is made, a row at a time.
void WriteTotalsSheet(const TotalsTable& totals, bool strict, package::ZipWriter& writer,
                      const package::ZipEntry& like);

// True when a sheet's first row is the totals' header line (and nothing else): a totals sheet
// of an earlier run.
bool IsTotalsHeader(const TableRow& first, const std::vector<std::string>& header);

}  // namespace quorvane::ledger::xlsx
