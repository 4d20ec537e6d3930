#include "tests/ledger/workbook/zip_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>

namespace quorvane::testing {
namespace {

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::uint64_t Get(const std::string& in, std::size_t at, int bytes) {
  if (at + static_cast<std::size_t>(bytes) > in.size()) {
    throw std::out_of_range("zip fixture: read past the end");
  }
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::string RawInflate(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const bool complete = result == Z_STREAM_END && z.avail_out == 0;
  inflateEnd(&z);
  if (!complete) {
    throw std::runtime_error("zip fixture: an entry does not inflate to its size");
  }
  return out;
}

}  // namespace

std::vector<StoredEntry> ReadZip(const std::string& package) {
  std::vector<StoredEntry> entries;
  const std::size_t end = package.rfind(std::string("PK\5\6", 4));
  if (end == std::string::npos) {
    ADD_FAILURE() << "no end of central directory";
    return entries;
  }
  const auto count = Get(package, end + 10, 2);
  std::size_t at = static_cast<std::size_t>(Get(package, end + 16, 4));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (Get(package, at, 4) != 0x02014b50) {
      ADD_FAILURE() << "damaged central directory";
      return entries;
    }
    StoredEntry entry;
    entry.flags = static_cast<std::uint16_t>(Get(package, at + 8, 2));
    entry.method = static_cast<std::uint16_t>(Get(package, at + 10, 2));
    entry.dosDate = static_cast<std::uint32_t>(Get(package, at + 12, 4));
    entry.crc = static_cast<std::uint32_t>(Get(package, at + 16, 4));
    const auto shownPacked = Get(package, at + 20, 4);
    auto packedSize = shownPacked;
    entry.size = Get(package, at + 24, 4);
    const auto nameSize = static_cast<std::size_t>(Get(package, at + 28, 2));
    const auto extraSize = static_cast<std::size_t>(Get(package, at + 30, 2));
    // Sizes of 0xFFFFFFFF are in the ZIP64 extra field, in this order.
    for (std::size_t field = at + 46 + nameSize; field + 4 <= at + 46 + nameSize + extraSize;
         field += 4 + static_cast<std::size_t>(Get(package, field + 2, 2))) {
      if (Get(package, field, 2) == 0x0001) {
        std::size_t value = field + 4;
        if (entry.size == 0xFFFFFFFFu) {
          entry.size = Get(package, value, 8);
          value += 8;
        }
        if (packedSize == 0xFFFFFFFFu) {
          packedSize = Get(package, value, 8);
        }
      }
    }
    const auto commentSize = static_cast<std::size_t>(Get(package, at + 32, 2));
    entry.externalAttributes = static_cast<std::uint32_t>(Get(package, at + 38, 4));
    const auto local = static_cast<std::size_t>(Get(package, at + 42, 4));
    entry.name = package.substr(at + 46, nameSize);
    entry.centralExtra = package.substr(at + 46 + nameSize, extraSize);
    at += 46 + nameSize + extraSize + commentSize;

    const auto localName = static_cast<std::size_t>(Get(package, local + 26, 2));
    const auto localExtra = static_cast<std::size_t>(Get(package, local + 28, 2));
    EXPECT_EQ(Get(package, local + 14, 4), entry.crc) << entry.name << ": local header's CRC";
    EXPECT_EQ(Get(package, local + 18, 4), shownPacked) << entry.name << ": local header's size";
    entry.packed =
        package.substr(local + 30 + localName + localExtra, static_cast<std::size_t>(packedSize));
    entry.content = entry.method == 8
                        ? RawInflate(entry.packed, static_cast<std::size_t>(entry.size))
                        : entry.packed;
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                    static_cast<uInt>(entry.content.size())),
              entry.crc)
        << entry.name;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void PatchEntry(std::string& package, const std::string& name, const EntryFields& fields) {
  const auto set = [&](std::size_t at, std::uint64_t value, int bytes) {
    std::string field;
    Put(field, value, bytes);
    package.replace(at, static_cast<std::size_t>(bytes), field);
  };
  const std::size_t end = package.rfind(std::string("PK\5\6", 4));
  std::size_t at = static_cast<std::size_t>(Get(package, end + 16, 4));
  for (std::uint64_t i = 0, count = Get(package, end + 10, 2); i < count; ++i) {
    const auto nameSize = static_cast<std::size_t>(Get(package, at + 28, 2));
    const std::size_t next = at + 46 + nameSize +
                             static_cast<std::size_t>(Get(package, at + 30, 2)) +
                             static_cast<std::size_t>(Get(package, at + 32, 2));
    if (package.compare(at + 46, nameSize, name) == 0) {
      const auto local = static_cast<std::size_t>(Get(package, at + 42, 4));
      // The same fields sit at offset +12 more in the central record than in the local one.
      for (const std::size_t header : {local, at + 2}) {
        if (fields.flags)
          set(header + 6, *fields.flags, 2);
        if (fields.packedSize)
          set(header + 18, *fields.packedSize, 4);
        if (fields.size)
          set(header + 22, *fields.size, 4);
      }
      return;
    }
    at = next;
  }
  ADD_FAILURE() << "no entry " << name;
}

const StoredEntry* FindEntry(const std::vector<StoredEntry>& entries, const std::string& name) {
  for (const StoredEntry& entry : entries) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace quorvane::testing
