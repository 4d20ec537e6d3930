#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ledger/files/streams.h"
#include "ledger/table/table.h"

namespace quorvane::ledger {

// The table of a workbook (.xlsx, .xlsm: a zip package) in `input`, written to `output` as the
// same package with the ledger sheet's part spliced (and, at Finish, a totals sheet). The
// sheet is `sheetName` when given, else the active sheet when its first kHeaderSearchRows rows
// hold a header, else the first sheet in the workbook's order that does. `input` must tell its
// size and read at any offset; `output` must seek. Throws LedgerError (what the user must do,
// in Chinese) for whatever it refuses: not a workbook, an OpenDocument spreadsheet, a damaged
// package or part, a document type declaration, a zip bomb, a sheet that is not there.
std::unique_ptr<Table> OpenWorkbook(ByteSource& input, ByteSink& output,
                                    const std::optional<std::string>& sheetName,
                                    const HeaderTest& header);

}  // namespace quorvane::ledger
