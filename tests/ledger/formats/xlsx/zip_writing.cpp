/*
 * Builds zip packages with zlib alone. MakeZip writes each entry's local header and data into the
 * package while the entry's central record collects in a second string, then appends that
 * directory and an end record pointing back to it. RawDeflate deflates in one call, and
 * RepeatedPart deflates a huge part as a stream. PatchEntry finds an entry's two headers through
 * ReadZipDirectory and overwrites fields in place.
 */
#include "tests/ledger/formats/xlsx/zip_fixture.h"

#include <zlib.h>

#include <stdexcept>

// The writing half of the zip fixtures, without GoogleTest: the fuzz target makes its packages
// with it too.

namespace quorvane::testing {
namespace {

// Appends the low `bytes` bytes of value, least significant first: Put(out, 0x0102, 2) adds 0x02
// then 0x01, and any higher bytes are dropped.
void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string RawDeflate(const std::string& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves room for Z_FINISH to finish the stream in one call; the unused tail is cut
  // off afterwards.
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

PackedData RepeatedPart(const std::string& head, const std::string& unit, std::uint64_t count,
                        const std::string& tail) {
  PackedData data;
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  data.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  // A block of about a megabyte of units, fed as many times as it goes into `count`, then the
  // rest.
  std::string block;
  // For a 100-byte unit and a count of 25000, the block grows to 10486 units (1048600 bytes). Two
  // blocks are fed, and the remaining 4028 units go into restBlock. The block never holds more
  // units than count.
  while (block.size() < (1u << 20) && block.size() / unit.size() < count) {  // unit: not empty
    block += unit;
  }
  // With a count of 0 the block stays empty, and this max keeps the divisions from dividing by
  // zero.
  const std::uint64_t perBlock = std::max<std::uint64_t>(block.size() / unit.size(), 1);
  const std::uint64_t blocks = count / perBlock;
  std::string restBlock;
  for (std::uint64_t rest = count % perBlock; rest > 0; --rest) {
    restBlock += unit;
  }
  std::string out(1 << 16, '\0');
  // CRC and size cover the bytes before deflating. A full output buffer means deflate may have
  // more to give, so it is called again with the same flush.
  const auto feed = [&](const std::string& bytes, int flush) {
    data.crc = static_cast<std::uint32_t>(
        crc32_z(data.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    data.size += bytes.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.packed.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  for (std::uint64_t i = 0; i < blocks; ++i) {
    feed(block, Z_NO_FLUSH);
  }
  feed(restBlock, Z_NO_FLUSH);
  feed(tail, Z_FINISH);
  deflateEnd(&z);
  return data;
}

std::string MakeZip(const std::vector<FixtureEntry>& entries) {
  std::string zip;
  std::string directory;
  for (const FixtureEntry& entry : entries) {
    // Data packed beforehand is raw deflate, so it is stored as method 8 whatever `deflate` says.
    const bool deflated = entry.packed || entry.deflate;
    const std::string packed = entry.packed    ? entry.packed->packed
                               : entry.deflate ? RawDeflate(entry.content)
                                               : entry.content;
    const auto crc = entry.packed ? entry.packed->crc
                                  : crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                                          static_cast<uInt>(entry.content.size()));
    const std::uint64_t size = entry.packed ? entry.packed->size : entry.content.size();
    const std::uint64_t offset = zip.size();
    const int method = deflated ? 8 : 0;
    std::string extra = entry.extra;
    // The ZIP64 record holds the inflated size and then the packed size, the order in which a
    // reader takes them for header fields of 0xFFFFFFFF. The same extra goes into both headers.
    if (entry.zip64) {
      Put(extra, 0x0001, 2);
      Put(extra, 16, 2);
      Put(extra, size, 8);
      Put(extra, packed.size(), 8);
    }
    const std::uint64_t shownPacked = entry.zip64 ? 0xFFFFFFFFu : packed.size();
    const std::uint64_t shownSize = entry.zip64 ? 0xFFFFFFFFu : size;
    const std::uint64_t version = entry.zip64 ? 45 : 20;
    Put(zip, 0x04034b50, 4);
    Put(zip, version, 2);
    Put(zip, 0, 2);
    Put(zip, static_cast<std::uint64_t>(method), 2);
    Put(zip, entry.dosDate, 4);
    Put(zip, crc, 4);
    Put(zip, shownPacked, 4);
    Put(zip, shownSize, 4);
    Put(zip, entry.name.size(), 2);
    Put(zip, extra.size(), 2);
    zip += entry.name + extra + packed;

    Put(directory, 0x02014b50, 4);
    Put(directory, version, 2);
    Put(directory, version, 2);
    Put(directory, 0, 2);
    Put(directory, static_cast<std::uint64_t>(method), 2);
    Put(directory, entry.dosDate, 4);
    Put(directory, crc, 4);
    Put(directory, shownPacked, 4);
    Put(directory, shownSize, 4);
    Put(directory, entry.name.size(), 2);
    Put(directory, extra.size(), 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, entry.externalAttributes, 4);
    Put(directory, offset, 4);
    directory += entry.name + extra;
  }
  const std::uint64_t directoryOffset = zip.size();
  zip += directory;
  // End record: signature, both disk numbers as four zero bytes, the entry count twice, the
  // directory's size and offset, and no comment. No ZIP64 end record is written, so these fields
  // hold only 2 and 4 bytes.
  Put(zip, 0x06054b50, 4);
  Put(zip, 0, 4);
  Put(zip, entries.size(), 2);
  Put(zip, entries.size(), 2);
  Put(zip, directory.size(), 4);
  Put(zip, directoryOffset, 4);
  Put(zip, 0, 2);
  return zip;
}

// Only the first entry of that name is changed, and only in fixed-width fields, so no offset in
// the package moves. A package that ReadZipDirectory cannot list throws ZipReadError.
void PatchEntry(std::string& package, const std::string& name, const EntryFields& fields) {
  const auto set = [&](std::size_t at, std::uint64_t value, int bytes) {
    std::string field;
    Put(field, value, bytes);
    package.replace(at, static_cast<std::size_t>(bytes), field);
  };
  for (const StoredEntry& entry : ReadZipDirectory(package)) {
    if (entry.name == name) {
      // The same fields sit at offset +2 in the central record, after its "version made by".
      for (const std::size_t header : {entry.localHeader, entry.centralRecord + 2}) {
        // Offsets +6, +18 and +22 are the flags, packed size and size in the local header; for a
        // central record at 1000, the flags land at 1008.
        if (fields.flags)
          set(header + 6, *fields.flags, 2);
        if (fields.packedSize)
          set(header + 18, *fields.packedSize, 4);
        if (fields.size)
          set(header + 22, *fields.size, 4);
      }
      return;
    }
  }
  throw std::invalid_argument("no entry " + name);
}

}  // namespace quorvane::testing
