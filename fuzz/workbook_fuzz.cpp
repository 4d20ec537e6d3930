// Any bytes as a workbook, through the whole run, with the invariants that hold whatever the file:
// - the run either fails with a LedgerError (and nothing else) or writes a package;
// - a run over that output succeeds and writes the same package again, byte for byte (the
//   output columns and the totals sheet filled in place).
// Bytes that start like a zip package ("PK") are the package itself, so that the container
// code is fuzzed; any other bytes are a sheet, the shared strings and the workbook part
// separated by lines "=====", put into a package here without compression, so that the
// mutations reach the XML parts instead of breaking their CRCs (the tests' own zip writer,
// tests/ledger/workbook/zip_writing.cpp).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/run/run.h"
#include "tests/ledger/memory_io.h"
#include "tests/ledger/workbook/zip_fixture.h"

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
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t separator = data.find("\n=====\n");
    parts.emplace_back(data.substr(0, separator));
    if (separator == std::string_view::npos)
      break;
    data.remove_prefix(separator + 7);
  }
  parts.resize(std::max<std::size_t>(parts.size(), 3));
  if (parts[2].empty()) {
    parts[2] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"台账\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  }
  const std::string relationships =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::vector<quorvane::testing::FixtureEntry> entries;
  for (auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
           {"_rels/.rels",
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"" +
                relationships + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
           {"xl/workbook.xml", parts[2]},
           {"xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
                relationships +
                "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" +
                relationships +
                "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                "</Relationships>"},
           {"xl/worksheets/sheet1.xml", parts[0]},
           {"xl/sharedStrings.xml", parts[1]},
       }) {
    entries.push_back({.name = std::move(name), .content = std::move(content), .deflate = false});
  }
  return quorvane::testing::MakeZip(entries);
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
  // The output is a workbook the ledger reads again, and fills in place to the same bytes.
  const auto second = Run(*first);
  Check(second.has_value());
  Check(*second == *first);
  return 0;
}
