#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledger/files/peekable_source.h"
#include "ledger/files/streams.h"
#include "ledger/table/table.h"

namespace quorvane::ledger {

// What the user chose of how the ledger is read.
struct TableOptions {
  // CSV: the file's encoding, decided from the file when not given.
  std::optional<Encoding> encoding;
  // Workbook: the sheet to read by its name (UTF-8), chosen from the workbook when not given.
  std::optional<std::string> sheet;
};

// Where a table writes, by role: the ledger itself, and the totals as a file of their own,
// which a format opens when the run announces totals and it writes them apart from the ledger.
class TableOutputs {
 public:
  virtual ByteSink& Ledger() = 0;
  // Whether the ledger goes to a stream (standard output) rather than to a file.
  virtual bool LedgerIsStream() const = 0;
  // The totals' own file, opened at the first call; nullptr when it has nowhere to go (a
  // ledger written to standard output, without --totals).
  virtual ByteSink* TotalsFile() = 0;
  // Whether the user named the totals' file (--totals): a format whose totals go into the
  // ledger itself refuses it rather than leave it unwritten.
  virtual bool TotalsFileNamed() const = 0;

 protected:
  ~TableOutputs() = default;
};

// A kind of file the ledger knows: how it tells its own from the first bytes, and how it opens
// one as the table of the ledger (finding its header by `header`), or refuses it with a
// LedgerError that says what to do.
struct Format {
  std::string_view name;
  bool (*probe)(std::string_view start);
  std::unique_ptr<Table> (*open)(std::unique_ptr<PeekableSource> input, TableOutputs& outputs,
                                 const TableOptions& options, const HeaderTest& header);
};

// How many of the input's first bytes the probes see.
inline constexpr std::size_t kProbeBytes = 128;

// The formats, in the order they are tried; the last (CSV) takes whatever the others do not.
std::span<const Format> Formats();

// The table of the ledger in `input`: the first format whose probe knows its first bytes.
std::unique_ptr<Table> OpenTable(ByteSource& input, TableOutputs& outputs,
                                 const TableOptions& options, const HeaderTest& header);

}  // namespace quorvane::ledger
