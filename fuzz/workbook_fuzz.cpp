// Any bytes as a workbook, through the whole run, with the invariants that hold whatever the file:
// - the run either fails with a LedgerError (and nothing else) or writes a package;
// - every XML part of that package that the run rewrote or added is well-formed,
//   namespace-valid XML wherever the input's part of that name was (always, for a new part),
//   read back with the tests' own zip reader and expat (tests/ledger/formats/xlsx/written_xml.h);
// - a run over that output succeeds and writes the same package again, byte for byte (the
//   output columns and the totals sheet filled in place).
// Bytes that start like a zip package ("PK") are the package itself, so that the container
// code is fuzzed; any other bytes are a sheet, the shared strings, the workbook part and any
// further named parts separated by lines "=====", put into a package here without compression,
// so that the mutations reach the XML parts instead of breaking their CRCs (fuzz/workbook_parts.h,
// with the tests' own zip writer, tests/ledger/formats/xlsx/zip_writing.cpp). The seeds in
// fuzz/seeds/workbook/ are made by fuzz/workbook_seeds.cpp.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/workbook_parts.h"
#include "ledger/run/run.h"
#include "tests/ledger/formats/xlsx/written_xml.h"
#include "tests/ledger/formats/xlsx/zip_fixture.h"
#include "tests/ledger/memory_io.h"

namespace {

using namespace quorvane::ledger;
using quorvane::testing::MemorySink;
using quorvane::testing::MemorySource;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string PackageOf(std::string_view data) {
  if (data.substr(0, 2) == "PK") {
    return std::string(data);
  }
  return quorvane::testing::MakeZip(quorvane::fuzzing::PartsAsEntries(data));
}

// The whole run over a package: its output, or nothing when the run refuses the file.
std::optional<std::string> Run(const std::string& input) {
  MemorySource source(input, 4096);
  MemorySink sink;
  try {
    quorvane::testing::MemoryOutputs outputs(sink);
    ProcessLedger(source, outputs, {});
  } catch (const LedgerError&) {
    return std::nullopt;
  }
  return sink.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = PackageOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto first = Run(input);
  if (!first) {
    return 0;
  }
  const auto broken = quorvane::testing::BrokenRewrittenXml(input, *first);
  for (const std::string& part : broken) {
    std::fprintf(stderr, "%s\n", part.c_str());
  }
  Check(broken.empty());
  // The output is a workbook the ledger reads again, and fills in place to the same bytes.
  const auto second = Run(*first);
  Check(second.has_value());
  Check(*second == *first);
  return 0;
}
