#include "tests/ledger/formats/xlsx/zip_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <new>

// The reading half of the zip fixtures, without GoogleTest: the fuzz target reads the packages
// that the program wrote with it too, so it must read any bytes without crashing. Every field is
// read through Field, which refuses to read past the end.

namespace quorvane::testing {
namespace {

constexpr std::uint64_t kZip64Value = 0xFFFFFFFFu;

// A little-endian field of `bytes` bytes at `at`; nothing when it runs past the end.
std::optional<std::uint64_t> Field(std::string_view in, std::uint64_t at, int bytes) {
  const auto count = static_cast<std::uint64_t>(bytes);
  if (at > in.size() || count > in.size() - at) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::uint64_t>(i)]);
  }
  return value;
}

// The same, where a field past the end means the directory cannot be read.
std::uint64_t DirectoryField(std::string_view in, std::uint64_t at, int bytes) {
  const auto value = Field(in, at, bytes);
  if (!value) {
    throw ZipReadError("the central directory runs past the end of the package");
  }
  return *value;
}

// Where the central directory is, as the end records give it.
struct Directory {
  std::uint64_t count = 0;
  std::uint64_t offset = 0;  // of the first record, as the package states it
  std::uint64_t shift = 0;   // the bytes before the package, added to every offset it states
};

Directory FindDirectory(std::string_view package) {
  const std::size_t end = package.rfind(std::string_view("PK\5\6", 4));
  if (end == std::string_view::npos) {
    throw ZipReadError("no end of central directory");
  }
  Directory directory;
  std::uint64_t size = 0;
  std::uint64_t endRecord = end;
  // A ZIP64 end record, where a locator just before the end record leads to one (on disk 0 of
  // 1, as minizip wants it).
  const auto locator = end >= 20 ? Field(package, end - 20, 4) : std::nullopt;
  const bool oneDisk = locator == 0x07064b50 && Field(package, end - 20 + 4, 4) == 0 &&
                       Field(package, end - 20 + 16, 4) == 1;
  const auto zip64End = oneDisk ? Field(package, end - 20 + 8, 8) : std::nullopt;
  if (zip64End && Field(package, *zip64End, 4) == 0x06064b50) {
    directory.count = DirectoryField(package, *zip64End + 32, 8);
    if (DirectoryField(package, *zip64End + 24, 8) != directory.count) {
      throw ZipReadError("the ZIP64 end record counts the entries twice, differently");
    }
    size = DirectoryField(package, *zip64End + 40, 8);
    directory.offset = DirectoryField(package, *zip64End + 48, 8);
    endRecord = *zip64End;
  } else {
    directory.count = DirectoryField(package, end + 10, 2);
    if (DirectoryField(package, end + 8, 2) != directory.count) {
      throw ZipReadError("the end record counts the entries twice, differently");
    }
    size = DirectoryField(package, end + 12, 4);
    directory.offset = DirectoryField(package, end + 16, 4);
  }
  if (directory.offset > endRecord || size > endRecord - directory.offset) {
    throw ZipReadError("the central directory runs past its end record");
  }
  directory.shift = endRecord - directory.offset - size;
  return directory;
}

// The values a ZIP64 extra field holds for the header's fields of 0xFFFFFFFF, in its order.
struct Zip64Values {
  std::uint64_t* size;
  std::uint64_t* packedSize;
  std::uint64_t* localHeader;
};

// Reads them from `extra`, a list of (id, size, data) records; a record that runs past the end
// ends the list. The problem, if the record is missing a value it should hold.
std::string ReadZip64(std::string_view extra, const Zip64Values& values) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const auto id = *Field(extra, at, 2);
    const auto size = static_cast<std::size_t>(*Field(extra, at + 2, 2));
    if (size > extra.size() - at - 4) {
      break;
    }
    if (id == 0x0001) {
      const std::string_view record = extra.substr(at + 4, size);
      std::size_t next = 0;
      for (std::uint64_t* value : {values.size, values.packedSize, values.localHeader}) {
        if (*value == kZip64Value) {
          const auto wide = Field(record, next, 8);
          if (!wide) {
            return "its ZIP64 extra field is too short for the sizes it stands for";
          }
          *value = *wide;
          next += 8;
        }
      }
      return {};
    }
    at += 4 + size;
  }
  return {};
}

}  // namespace

std::vector<StoredEntry> ReadZipDirectory(std::string_view package) {
  const Directory directory = FindDirectory(package);
  std::vector<StoredEntry> entries;
  std::uint64_t at = directory.offset + directory.shift;
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    if (DirectoryField(package, at, 4) != 0x02014b50) {
      throw ZipReadError("a central directory record without its signature");
    }
    StoredEntry entry;
    entry.centralRecord = static_cast<std::size_t>(at);
    entry.flags = static_cast<std::uint16_t>(DirectoryField(package, at + 8, 2));
    entry.method = static_cast<std::uint16_t>(DirectoryField(package, at + 10, 2));
    entry.dosDate = static_cast<std::uint32_t>(DirectoryField(package, at + 12, 4));
    entry.crc = static_cast<std::uint32_t>(DirectoryField(package, at + 16, 4));
    std::uint64_t packedSize = DirectoryField(package, at + 20, 4);
    entry.size = DirectoryField(package, at + 24, 4);
    const auto nameSize = DirectoryField(package, at + 28, 2);
    const auto extraSize = DirectoryField(package, at + 30, 2);
    const auto commentSize = DirectoryField(package, at + 32, 2);
    entry.externalAttributes = static_cast<std::uint32_t>(DirectoryField(package, at + 38, 4));
    std::uint64_t local = DirectoryField(package, at + 42, 4);
    const std::uint64_t next = at + 46 + nameSize + extraSize + commentSize;
    DirectoryField(package, next - 1, 1);  // the record is whole
    entry.name = std::string(package.substr(static_cast<std::size_t>(at + 46), nameSize));
    entry.centralExtra =
        std::string(package.substr(static_cast<std::size_t>(at + 46 + nameSize), extraSize));
    at = next;
    entry.problem = ReadZip64(entry.centralExtra, {&entry.size, &packedSize, &local});
    if (!entry.problem.empty()) {
      entries.push_back(std::move(entry));
      continue;
    }

    // The local header agrees with the directory (its sizes may be left to the ZIP64 field or
    // to a data descriptor), and the data follows it.
    local += directory.shift;
    entry.localHeader = static_cast<std::size_t>(local);
    const auto localName = Field(package, local + 26, 2);
    const auto localExtra = Field(package, local + 28, 2);
    const auto agrees = [&](std::uint64_t offset, std::uint64_t value, bool size) {
      const auto stated = Field(package, local + offset, 4);
      return stated == value || (size && stated == kZip64Value) || (entry.flags & 0x0008) != 0;
    };
    if (Field(package, local, 4) != 0x04034b50 || !localName || !localExtra) {
      entry.problem = "no local header where the directory says";
    } else if (Field(package, local + 8, 2) != entry.method || *localName != nameSize) {
      entry.problem = "its local header names another method or name";
    } else if (!agrees(14, entry.crc, false) || !agrees(18, packedSize, true) ||
               !agrees(22, entry.size, true)) {
      entry.problem = "its local header states another CRC or size";
    } else {
      const std::uint64_t data = local + 30 + *localName + *localExtra;
      if (data > package.size() || packedSize > package.size() - data) {
        entry.problem = "its data runs past the end of the package";
      } else {
        entry.packed = std::string(
            package.substr(static_cast<std::size_t>(data), static_cast<std::size_t>(packedSize)));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool InflateEntry(StoredEntry& entry) {
  if (!entry.problem.empty()) {
    return false;
  }
  if (entry.method == 0) {
    entry.content = entry.packed;
  } else if (entry.method == 8) {
    // Inflated piece by piece, each piece at most one byte more than the declared size still
    // allows: what it holds never goes much past that size, whatever the entry claims (and a
    // deflate stream cannot inflate to more than about a thousand times its length).
    std::string out;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      throw std::bad_alloc();
    }
    std::string piece;
    std::size_t fed = 0;
    int result = Z_OK;
    while (result == Z_OK && out.size() <= entry.size) {
      if (z.avail_in == 0) {
        const std::size_t next = std::min<std::size_t>(entry.packed.size() - fed, 1u << 30);
        z.next_in = reinterpret_cast<Bytef*>(entry.packed.data() + fed);
        z.avail_in = static_cast<uInt>(next);
        fed += next;
      }
      piece.resize(static_cast<std::size_t>(
                       std::min<std::uint64_t>(entry.size - out.size(), (1u << 16) - 1)) +
                   1);
      z.next_out = reinterpret_cast<Bytef*>(piece.data());
      z.avail_out = static_cast<uInt>(piece.size());
      result = inflate(&z, Z_NO_FLUSH);
      out.append(piece.data(), piece.size() - z.avail_out);
      if (result == Z_BUF_ERROR && fed < entry.packed.size()) {
        result = Z_OK;  // it wants the next gigabyte of the packed data
      }
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0 && fed == entry.packed.size();
    inflateEnd(&z);
    if (!whole) {
      entry.problem = out.size() > entry.size ? "it inflates past its size"
                                              : "its data is not one whole deflate stream";
      return false;
    }
    entry.content = std::move(out);
  } else {
    entry.problem = "it is packed by method " + std::to_string(entry.method);
    return false;
  }
  if (entry.content.size() != entry.size) {
    entry.problem = "it is " + std::to_string(entry.content.size()) + " bytes, not the " +
                    std::to_string(entry.size) + " its headers state";
  } else if (crc32_z(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                     entry.content.size()) != entry.crc) {
    entry.problem = "its content does not have its CRC";
  }
  if (!entry.problem.empty()) {
    entry.content.clear();
    return false;
  }
  return true;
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
