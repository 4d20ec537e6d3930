// Any bytes as a workbook, through the whole run, with the invariants that hold whatever the file:
// - the run either fails with a LedgerError (and nothing else) or writes a package;
// - a run over that output succeeds and writes the same package again, byte for byte (the
//   output columns and the totals sheet filled in place).
// Bytes that start like a zip package ("PK") are the package itself, so that the container
// code is fuzzed; any other bytes are a sheet, the shared strings and the workbook part
// separated by lines "=====", put into a package here without compression, so that the
// mutations reach the XML parts instead of breaking their CRCs.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"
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

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// A zip package of stored entries.
std::string StoredPackage(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string zip, directory;
  for (const auto& [name, content] : entries) {
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    const std::uint64_t offset = zip.size();
    for (std::string* header : {&zip, &directory}) {
      const bool central = header == &directory;
      Put(*header, central ? 0x02014b50 : 0x04034b50, 4);
      if (central)
        Put(*header, 20, 2);
      Put(*header, 20, 2);
      Put(*header, 0, 4);  // flags, method
      Put(*header, 0, 4);  // date
      Put(*header, crc, 4);
      Put(*header, content.size(), 4);
      Put(*header, content.size(), 4);
      Put(*header, name.size(), 2);
      Put(*header, 0, 2);
      if (central) {
        Put(*header, 0, 8);
        Put(*header, 0, 4);
        Put(*header, offset, 4);
      }
      *header += name;
    }
    zip += content;
  }
  const std::uint64_t directoryOffset = zip.size();
  zip += directory;
  Put(zip, 0x06054b50, 4);
  Put(zip, 0, 4);
  Put(zip, entries.size(), 2);
  Put(zip, entries.size(), 2);
  Put(zip, directory.size(), 4);
  Put(zip, directoryOffset, 4);
  Put(zip, 0, 2);
  return zip;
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
  return StoredPackage({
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
  });
}

// The whole run over a package: its output, or nothing when the run refuses the file.
std::optional<std::string> Run(const std::string& input) {
  MemorySource source(input, 4096);
  MemorySink sink;
  try {
    ProcessLedger(source, {sink, nullptr}, {});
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
