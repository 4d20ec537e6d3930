// Any bytes as a sales ledger in CSV, with the invariants that hold whatever the file:
// - the reader gives the same records however the input is cut into reads, for every
//   separator;
// - a run either fails with a LedgerError (and nothing else) or writes every record back; in a
//   comma-separated file each cell that is not one of the output columns stays as it was;
// - a run over its own output writes that output again, byte for byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledger/formats/csv/csv_reader.h"
#include "ledger/run/run.h"
#include "tests/ledger/memory_io.h"

namespace {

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
bool ReadRecords(const std::string& bytes, std::size_t chunk, std::size_t piece, Records& records,
                 char separator = ',') {
  MemorySource source(bytes, piece);
  CsvReader reader(source, separator, chunk);
  CsvRecord record;
  try {
    while (reader.Next(record)) {
      std::vector<std::string> fields;
      for (const auto& field : record.fields) {
        fields.emplace_back(field.content);
      }
      records.push_back(std::move(fields));
    }
  } catch (const LedgerError&) {
    return false;
  }
  return true;
}

bool Process(const std::string& input, std::size_t piece, std::string& output,
             LedgerSummary& summary) {
  MemorySource source(input, piece);
  MemorySink sink;
  try {
    quorvane::testing::MemoryOutputs outputs(sink);
    summary = quorvane::ledger::ProcessLedger(source, outputs, {});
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

  // Whether the whole input reads as comma-separated records (under another separator a quote
  // may open a field that never closes where commas are what the file is made of).
  bool complete = true;
  for (const char separator : {',', '\t', ';'}) {
    Records whole;
    Records cut;
    const bool read = ReadRecords(input, 4096, 1 << 20, whole, separator);
    Check(ReadRecords(input, 16, piece, cut, separator) == read);
    Check(cut == whole);
    if (separator == ',') {
      complete = read;
    }
  }

  std::string output;
  LedgerSummary summary;
  if (!Process(input, piece, output, summary)) {
    return 0;
  }
  std::string again;
  LedgerSummary summaryAgain;
  Check(Process(output, 1 << 20, again, summaryAgain));
  Check(again == output);
  if (summary.table.separator != ',' || summary.table.encoding == "UTF-16") {
    return 0;
  }
  Check(complete);
  Records written;
  Check(ReadRecords(output.starts_with("\xEF\xBB\xBF") ? output.substr(3) : output, 4096, 1 << 20,
                    written));
  Records read;
  ReadRecords(input.starts_with("\xEF\xBB\xBF") ? input.substr(3) : input, 1 << 20, 1 << 20, read);
  Check(written.size() == read.size());
  // Cells keep their contents, apart from the output columns when the header has them (any
  // header cell that mentions 个提, 提示 or 明细, in either encoding, may be one); cells past the
  // header's end move behind the added columns; rows above the header stay as they were.
  const std::size_t header = summary.headerRow - 1;
  const std::size_t headerSize = read[header].size();
  const std::size_t added = written[header].size() - headerSize;
  std::vector<bool> mayBeFilled(headerSize);
  for (std::size_t j = 0; j < headerSize; ++j) {
    for (const char* name :
         {"\xB8\xF6\xCC\xE1", "\xCC\xE1\xCA\xBE", "\xC3\xF7\xCF\xB8", "\xE4\xB8\xAA\xE6\x8F\x90",
          "\xE6\x8F\x90\xE7\xA4\xBA", "\xE6\x98\x8E\xE7\xBB\x86"}) {
      mayBeFilled[j] = mayBeFilled[j] || read[header][j].find(name) != std::string::npos;
    }
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    const bool blank = std::all_of(read[i].begin(), read[i].end(),
                                   [](const std::string& cell) { return cell.empty(); });
    if (blank || i < header) {
      Check(written[i] == read[i]);
      continue;
    }
    if (written[i] == read[i]) {
      continue;  // a total row, kept as it was
    }
    for (std::size_t j = 0; j < read[i].size(); ++j) {
      const std::size_t to = j < headerSize ? j : j + added;
      Check(to < written[i].size());
      if (i == header || j >= headerSize || !mayBeFilled[j]) {
        Check(written[i][to] == read[i][j]);
      }
    }
  }
  return 0;
}
