#pragma once

#include <memory>
#include <string_view>

#include "ledger/table/formats.h"

namespace quorvane::ledger {

// Files the ledger knows only to say what to do with them, each refused with its LedgerError:
// an OLE compound file (a legacy .xls or .et, or a workbook encrypted with a password to open),
// and an OpenDocument spreadsheet (.ods), which its zip package names in its first entry.
bool IsCompoundFile(std::string_view start) noexcept;
std::unique_ptr<Table> RefuseCompoundFile(std::unique_ptr<PeekableSource> input,
                                          TableOutputs& outputs, const TableOptions& options,
                                          const HeaderTest& header);

bool IsOpenDocument(std::string_view start) noexcept;
std::unique_ptr<Table> RefuseOpenDocument(std::unique_ptr<PeekableSource> input,
                                          TableOutputs& outputs, const TableOptions& options,
                                          const HeaderTest& header);

}  // namespace quorvane::ledger
