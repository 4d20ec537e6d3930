#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ledger/csv/csv_reader.h"
#include "ledger/table.h"
#include "ledger/text/encoding.h"

namespace quorvane::ledger {

struct LedgerProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t rows = 0;
};

struct LedgerOptions {
  // The file's encoding; decided from its first bytes when not given.
  std::optional<Encoding> encoding;
  // Called every few thousand rows; returning false stops the run (a LedgerError).
  std::function<bool(const LedgerProgress&)> onProgress;
};

struct LedgerSummary {
  Encoding encoding = Encoding::kUtf8;
  std::uint64_t rowsRead = 0;                   // data rows, blank ones not counted
  std::uint64_t computed = 0;                   // rows that got a result
  std::uint64_t withMessage = 0;                // rows that got a message instead
  std::vector<std::uint64_t> firstMessageRows;  // the spreadsheet's row numbers, at most ten
};


// Reads a sales ledger from `input` and writes it to `output` with every data row's individual
// commission and message, computed by the same OnCalculateClicked as the window. Every record
// is written back with its cells as they were, in the input's encoding, byte order mark and
// line breaks; the columns 个提 and 提示 are filled where the header has them and added at its
// end otherwise. Throws LedgerError (and whatever the source or sink throw); the caller makes
// sure that a run that throws leaves no output behind.
LedgerSummary ProcessLedger(ByteSource& input, ByteSink& output, const LedgerOptions& options);

}  // namespace quorvane::ledger
