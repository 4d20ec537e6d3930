#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

// Zip packages for the workbook's tests, written and read here with zlib alone, independently
// of the minizip code under test: what a test checks of an output is read the way any other
// program would read it.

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
  std::string content{};  // inflated (and checked against the CRC)
};

// The entries of a package in their order; fails the current test on a damaged one.
std::vector<StoredEntry> ReadZip(const std::string& package);
const StoredEntry* FindEntry(const std::vector<StoredEntry>& entries, const std::string& name);

// Rewrites fields of an entry in both its headers, as a damaged or hostile package has them:
// the declared packed and inflated sizes, the flags.
struct EntryFields {
  std::optional<std::uint32_t> packedSize;
  std::optional<std::uint32_t> size;
  std::optional<std::uint16_t> flags;
};
void PatchEntry(std::string& package, const std::string& name, const EntryFields& fields);

// Deflates `data` raw (as zip entries hold it) at zlib's default level.
std::string RawDeflate(const std::string& data, int level = 6);

}  // namespace quorvane::testing
