#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// Zip packages for the workbook's tests and its fuzz target, written and read here with zlib
// alone, independently of the minizip code under test: what a test checks of an output is read
// the way any other program would read it. Writing (zip_writing.cpp) needs no GoogleTest: the
// fuzz target makes its packages with it too.

// An entry's data already packed: a part too large to hold whole in a test, deflated as it is
// made (RepeatedPart).
struct PackedData {
  std::string packed{};
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

struct FixtureEntry {
  std::string name{};
  std::string content{};
  bool deflate = true;
  std::uint32_t dosDate = 0x5A8C6000;  // 2025-04-12 12:00
  std::uint32_t externalAttributes = 0;
  std::string extra{};  // in both headers
  // As NPOI writes every entry: both sizes 0xFFFFFFFF in the headers, the real ones in a ZIP64
  // extra field.
  bool zip64 = false;
  std::optional<PackedData> packed{};  // instead of `content`
};

// `head`, then `unit` `count` times, then `tail`, deflated piece by piece at zlib's level 1:
// parts of hundreds of megabytes that take a few in the package.
PackedData RepeatedPart(const std::string& head, const std::string& unit, std::uint64_t count,
                        const std::string& tail);

// A zip package of the entries, in order.
std::string MakeZip(const std::vector<FixtureEntry>& entries);

// Rewrites fields of an entry in both its headers, as a damaged or hostile package has them:
// the declared packed and inflated sizes, the flags. Throws std::invalid_argument when the
// package has no entry of that name.
struct EntryFields {
  std::optional<std::uint32_t> packedSize;
  std::optional<std::uint32_t> size;
  std::optional<std::uint16_t> flags;
};
void PatchEntry(std::string& package, const std::string& name, const EntryFields& fields);

// Reading (zip_reading.cpp), without GoogleTest too: the fuzz target reads what the program
// wrote with it. It reads any bytes without crashing, and finds the entries where minizip does:
// the last end record (a ZIP64 one where its locator leads to one), offsets shifted by whatever
// precedes the package, sizes of 0xFFFFFFFF in a ZIP64 extra field.

// A package whose central directory cannot be read.
struct ZipReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An entry as a package holds it, from its central directory and local header.
struct StoredEntry {
  std::string name{};
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint32_t externalAttributes = 0;
  std::string packed{};  // the entry's data as stored
  std::string centralExtra{};
  std::string content{};          // inflated (and checked against the size and CRC) by InflateEntry
  std::string problem{};          // why the entry cannot be read; empty when it can
  std::size_t centralRecord = 0;  // where its central directory record and local header are
  std::size_t localHeader = 0;
};

// The entries of a package in their order, with their packed data but not inflated; an entry
// whose headers disagree or whose data runs past the end has its `problem`. Throws ZipReadError
// when there is no central directory to list them.
std::vector<StoredEntry> ReadZipDirectory(std::string_view package);
// Fills in the entry's content, checked to be exactly its size with its CRC; false (with the
// `problem`) when it is not. Never holds more than the entry's declared size.
bool InflateEntry(StoredEntry& entry);
const StoredEntry* FindEntry(const std::vector<StoredEntry>& entries, const std::string& name);

// The entries of a package, inflated; fails the current test on a damaged one (zip_fixture.cpp,
// with GoogleTest).
std::vector<StoredEntry> ReadZip(const std::string& package);

// Deflates `data` raw (as zip entries hold it) at zlib's default level.
std::string RawDeflate(const std::string& data, int level = 6);

}  // namespace quorvane::testing
