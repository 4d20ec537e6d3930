#include "tests/ledger/workbook/zip_fixture.h"

#include <zlib.h>

// The writing half of the zip fixtures, without GoogleTest: the fuzz target makes its packages
// with it too.

namespace quorvane::testing {
namespace {

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string RawDeflate(const std::string& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::string MakeZip(const std::vector<FixtureEntry>& entries) {
  std::string zip;
  std::string directory;
  for (const FixtureEntry& entry : entries) {
    const std::string packed = entry.deflate ? RawDeflate(entry.content) : entry.content;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                           static_cast<uInt>(entry.content.size()));
    const std::uint64_t offset = zip.size();
    const int method = entry.deflate ? 8 : 0;
    Put(zip, 0x04034b50, 4);
    Put(zip, 20, 2);
    Put(zip, 0, 2);
    Put(zip, static_cast<std::uint64_t>(method), 2);
    Put(zip, entry.dosDate, 4);
    Put(zip, crc, 4);
    Put(zip, packed.size(), 4);
    Put(zip, entry.content.size(), 4);
    Put(zip, entry.name.size(), 2);
    Put(zip, entry.extra.size(), 2);
    zip += entry.name + entry.extra + packed;

    Put(directory, 0x02014b50, 4);
    Put(directory, 20, 2);
    Put(directory, 20, 2);
    Put(directory, 0, 2);
    Put(directory, static_cast<std::uint64_t>(method), 2);
    Put(directory, entry.dosDate, 4);
    Put(directory, crc, 4);
    Put(directory, packed.size(), 4);
    Put(directory, entry.content.size(), 4);
    Put(directory, entry.name.size(), 2);
    Put(directory, entry.extra.size(), 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, entry.externalAttributes, 4);
    Put(directory, offset, 4);
    directory += entry.name + entry.extra;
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

}  // namespace quorvane::testing
