#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ledger/files/peekable_source.h"
#include "ledger/files/streams.h"
#include "ledger/table/formats.h"

namespace quorvane::ledger {

// The table of a workbook (.xlsx, .xlsm: a zip package) in `input`, written to the outputs'
// ledger as the same package with the ledger sheet's part spliced (and, at Finish, a totals
// sheet). The sheet is `options.sheet` when given, else the active sheet when its first
// kHeaderSearchRows rows hold a header, else the first sheet in the workbook's order that does.
// `input` must tell its size and read at any offset, the ledger's output must not be a stream
// and no totals' file may be named. Throws LedgerError for whatever it refuses: not a
// workbook, a damaged package or part, a document type declaration, a zip bomb, a sheet that
// is not there, a bound passed.
bool IsWorkbookPackage(std::string_view start) noexcept;
std::unique_ptr<Table> OpenWorkbook(std::unique_ptr<PeekableSource> input, TableOutputs& outputs,
                                    const TableOptions& options, const HeaderTest& header);

}  // namespace quorvane::ledger
