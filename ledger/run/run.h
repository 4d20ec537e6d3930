#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledger/files/streams.h"
#include "ledger/table/formats.h"
#include "ledger/table/table.h"

namespace quorvane::ledger {

struct LedgerProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t rows = 0;
};

struct LedgerOptions {
  TableOptions table;
  // The column whose names the totals are grouped by (UTF-8). When not given, a 销售员 column
  // is used if the header has one; a name given must be in the header.
  std::optional<std::string> groupBy;
  // Whether the 明细 column (each row's working) is written. Without it, a 明细 column that the
  // header already has is emptied, so that nothing stale remains.
  bool working = true;
  // Called every few thousand rows.
  std::function<void(const LedgerProgress&)> onProgress;
};

struct LedgerSummary {
  TableDescription table;                       // what was read: the format, the sheet
  std::uint64_t headerRow = 0;                  // the header's row number
  std::uint64_t rowsRead = 0;                   // data rows: blank and total rows not counted
  std::uint64_t computed = 0;                   // rows that got a usable 个提
  std::uint64_t withMessage = 0;                // rows that got a 提示 instead
  std::vector<std::uint64_t> firstMessageRows;  // the spreadsheet's row numbers, at most ten
  // The totals, when the header has the column they are grouped by.
  bool grouped = false;
  bool totalsWritten = false;
  std::string groupColumn;   // the column the totals are grouped by (UTF-8)
  std::uint64_t groups = 0;  // its different values (the rows without one are none)
  std::string grandTotal;    // the exact sum of every usable 个提 (UTF-8)
};

// The column the totals are grouped by (UTF-8): the one --group-by names, or 销售员.
std::string GroupColumn(const LedgerOptions& options);

// The run over a table whose header the format has found (with a LedgerHeaderTest of the same
// options): every data row's individual commission (个提), its message (提示) and its working
// (明细), each row computed by the same OnCalculateClicked as the window, written back by the
// table; and, when the header has the column they are grouped by, the totals. Rows above the
// header, blank rows and total rows are kept as they are. Throws LedgerError.
LedgerSummary RunLedger(Table& table, const LedgerOptions& options);

// Reads a sales ledger from `input` (CSV or a workbook, told by its content) and runs it
// (RunLedger) into the outputs. Throws LedgerError (and whatever the streams throw); the
// caller makes sure that a run that throws leaves no output behind.
LedgerSummary ProcessLedger(ByteSource& input, TableOutputs& outputs, const LedgerOptions& options);

}  // namespace quorvane::ledger
