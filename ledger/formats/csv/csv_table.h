#pragma once

#include <memory>
#include <optional>

#include "ledger/files/peekable_source.h"
#include "ledger/table/formats.h"
#include "ledger/table/table.h"

namespace quorvane::ledger {

// A CSV ledger: fields separated by commas, tabs or semicolons, in GBK or UTF-8 (with or
// without a byte order mark), records ending in CRLF, LF or CR. The separator and, unless
// given, the encoding are the ones under which a row among the first kHeaderSearchRows is the
// header; with a byte order mark the encoding is UTF-8 whatever. Everything is written back in
// the same form: separator, encoding, byte order mark, each record's own line break. The
// totals go to a second file in that form too. UTF-16 text with a byte order mark (a
// spreadsheet's "Unicode text") is read through a conversion to UTF-8 and written back as it
// came. `input` may be standard input.
bool IsCsv(std::string_view start) noexcept;  // any file the other formats do not take
std::unique_ptr<Table> OpenCsvTable(std::unique_ptr<PeekableSource> input, TableOutputs& outputs,
                                    const TableOptions& options, const HeaderTest& header);

}  // namespace quorvane::ledger
