#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ledger/files/streams.h"
#include "ledger/table/table.h"

namespace quorvane::ledger {

struct TableOptions {
  // CSV: the file's encoding, decided from the file when not given.
  std::optional<Encoding> encoding;
  // Workbook: the sheet to read by its name (UTF-8), chosen from the workbook when not given.
  std::optional<std::string> sheet;
};

// Where a table writes: the ledger, and the file of the totals of a CSV ledger, opened only when
// there are totals to write (nullptr when they have nowhere to go): as soon as the header shows
// that there will be, before any row is read.
struct TableOutputs {
  ByteSink& ledger;
  std::function<ByteSink*()> totals;
  // The ledger goes to standard output: CSV only, as a workbook cannot be written as a stream.
  bool standardOutput = false;
  // The user named the totals file (--totals): CSV only, as a workbook's totals are a sheet of
  // its own.
  bool totalsNamed = false;
};

// The table of the ledger in `input`, told by its first bytes: a workbook (a zip package), UTF-16
// text with a byte order mark, or else CSV with its separator and encoding found from the header.
// Refuses, with a LedgerError that says what to do, a legacy or password-protected workbook
// (an OLE compound file), an OpenDocument spreadsheet and a workbook on a stream without random
// access.
std::unique_ptr<Table> OpenTable(ByteSource& input, const TableOutputs& outputs,
                                 const TableOptions& options, const HeaderTest& header);

}  // namespace quorvane::ledger
