// Any bytes as a sales ledger, with the invariants that hold whatever the file:
// - the reader gives the same records however the input is cut into reads;
// - a run either fails with a LedgerError (and nothing else) or writes every record back, each
//   cell that is not one of the two result columns as it was;
// - a run over its own output writes that output again, byte for byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/ledger/memory_io.h"

namespace {

using quorvane::ledger::CsvError;
using quorvane::ledger::CsvReader;
using quorvane::ledger::CsvRecord;
using quorvane::ledger::LedgerError;
using quorvane::ledger::LedgerSummary;
using quorvane::testing::MemorySink;
using quorvane::testing::MemorySource;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

using Records = std::vector<std::vector<std::string>>;

// The records' contents, or nothing when a quote is never closed.
bool ReadRecords(const std::string& bytes, std::size_t chunk, std::size_t piece, Records& records) {
  MemorySource source(bytes, piece);
  CsvReader reader(source, chunk);
  CsvRecord record;
  try {
    while (reader.Next(record)) {
      std::vector<std::string> fields;
      for (const auto& field : record.fields) {
        fields.emplace_back(field.content);
      }
      records.push_back(std::move(fields));
    }
  } catch (const CsvError&) {
    return false;
  }
  return true;
}

bool Process(const std::string& input, std::size_t piece, std::string& output) {
  MemorySource source(input, piece);
  MemorySink sink;
  try {
    quorvane::ledger::ProcessLedger(source, sink, {});
  } catch (const LedgerError&) {
    return false;
  }
  output = sink.bytes();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;

  Records whole;
  Records cut;
  const bool complete = ReadRecords(input, 4096, 1 << 20, whole);
  Check(ReadRecords(input, 16, piece, cut) == complete);
  Check(cut == whole);

  std::string output;
  if (!Process(input, piece, output)) {
    return 0;
  }
  Check(complete);
  Records written;
  Check(ReadRecords(output.starts_with("\xEF\xBB\xBF") ? output.substr(3) : output, 4096, 1 << 20,
                    written));
  Records read;
  ReadRecords(input.starts_with("\xEF\xBB\xBF") ? input.substr(3) : input, 1 << 20, 1 << 20, read);
  Check(written.size() == read.size());
  // Cells keep their contents, apart from the two result columns when the header has them
  // (any header cell that mentions 个提 or 提示, in either encoding, may be one); cells past
  // the header's end move behind the added columns.
  const std::size_t headerSize = read[0].size();
  const std::size_t added = written[0].size() - headerSize;
  std::vector<bool> mayBeFilled(headerSize);
  for (std::size_t j = 0; j < headerSize; ++j) {
    for (const char* name : {"\xB8\xF6\xCC\xE1", "\xCC\xE1\xCA\xBE", "\xE4\xB8\xAA\xE6\x8F\x90",
                             "\xE6\x8F\x90\xE7\xA4\xBA"}) {
      mayBeFilled[j] = mayBeFilled[j] || read[0][j].find(name) != std::string::npos;
    }
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    const bool blank = std::all_of(read[i].begin(), read[i].end(),
                                   [](const std::string& cell) { return cell.empty(); });
    if (blank) {
      Check(written[i] == read[i]);
      continue;
    }
    for (std::size_t j = 0; j < read[i].size(); ++j) {
      const std::size_t to = j < headerSize ? j : j + added;
      Check(to < written[i].size());
      if (i == 0 || j >= headerSize || !mayBeFilled[j]) {
        Check(written[i][to] == read[i][j]);
      }
    }
  }

  std::string again;
  Check(Process(output, 1 << 20, again));
  Check(again == output);
  return 0;
}
