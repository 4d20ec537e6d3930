#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/files/streams.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger::package {

// A part is read (and inflated) this much at a time.
inline constexpr std::size_t kReadPiece = std::size_t{256} << 10;

// An inflated entry larger than this, and more than kMaxInflationRatio times its packed size,
// is not a spreadsheet's part but a zip bomb. Excel's layout packs a sheet about 10:1 and a
// sheet of one value repeated about 100:1; the 200,000-row ledger's sheet is 99 MB.
inline constexpr std::uint64_t kMaxInflatedSize = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxInflationRatio = 200;
// The central directory held in memory: at most this many entries (a workbook has a few dozen
// parts, a large one a few thousand; minizip takes a count of 65,535, the most a directory
// without ZIP64 can say, for one that ZIP64 gives), with at most this much of names, extra
// fields and comments.
inline constexpr std::size_t kMaxEntries = 65534;
inline constexpr std::size_t kMaxDirectoryBytes = std::size_t{4} << 20;
// Refuses a package of `count` entries, read or to be written, past kMaxEntries: one is written
// with no more entries than one is read with, so that the ledger reads its own output.
void CheckEntryCount(std::uint64_t count, FileKind kind);

// One entry of the package, as its central directory describes it.
struct ZipEntry {
  std::string name;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  int method = 0;  // 0 stored, 8 deflated
  std::uint32_t flags = 0;
  std::uint32_t versionMadeBy = 0;
  std::uint32_t dosDate = 0;
  std::uint32_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::string centralExtra;
  std::string comment;
  std::uint64_t directoryOffset = 0;  // where its central directory record is, to go back to it
};

// The file functions that minizip reads and writes through, over the program's own streams.
struct ZipStreams;

// A zip package read through a ByteSource with random access. Throws LedgerError when the
// bytes are not a zip package or are damaged: overlapping or out-of-file entries, duplicate
// names, encrypted entries, methods other than stored and deflated. `kind` is what the package
// is (a workbook), for the failures' words.
class ZipReader {
 public:
  ZipReader(ByteSource& source, FileKind kind);
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  const std::vector<ZipEntry>& entries() const noexcept { return entries_; }
  // The entry of that part name (part names are compared without regard to ASCII case); nullptr
  // when there is none.
  const ZipEntry* Find(std::string_view name) const;
  const std::string& comment() const noexcept { return comment_; }
  std::uint64_t fileSize() const noexcept { return fileSize_; }

  // The inflated bytes of a part held in memory, refused (LedgerError naming the part) beyond
  // `limit` bytes.
  std::string ReadWhole(const ZipEntry& entry, std::size_t limit);

  // Opens an entry for reading as it is inflated; one entry at a time. Refuses a zip bomb.
  void Open(const ZipEntry& entry);
  // Refuses an entry that claims to inflate past kMaxInflatedSize and past kMaxInflationRatio
  // times its packed size: a zip bomb.
  void CheckNoBomb(const ZipEntry& entry) const;
  FileKind kind() const noexcept { return kind_; }
  // Up to `size` inflated bytes of the open entry; 0 at its end, which is checked: exactly its
  // declared size, with its CRC.
  std::size_t Read(char* buffer, std::size_t size);
  // The share of the open entry's packed bytes consumed so far, from 0 to 1.
  double Progress() const noexcept;
  void Close() noexcept;

  // The open entry's packed bytes, as they are in the file, for a copy without recompressing.
  void OpenRaw(const ZipEntry& entry);
  std::size_t ReadRaw(char* buffer, std::size_t size);
  // Its local header's extra field (open entry).
  std::string LocalExtra();

 private:
  void ReadDirectory();
  [[noreturn]] void Fail(const ZipEntry* entry);
  void GoTo(const ZipEntry& entry);

  std::unique_ptr<ZipStreams> streams_;
  FileKind kind_;
  void* zip_ = nullptr;
  std::vector<ZipEntry> entries_;
  std::vector<std::uint32_t> byName_;  // the entries in the order of their names
  std::string comment_;
  std::uint64_t fileSize_ = 0;
  const ZipEntry* open_ = nullptr;
  std::uint64_t inflated_ = 0;
  std::uint64_t dataStart_ = 0;
};

// A zip package written through a ByteSink that can seek back (minizip patches each local
// header when its entry is complete). Entries keep the name, method, date, attributes, extra
// fields and comment of the entry they copy or replace.
class ZipWriter {
 public:
  // `kind` is what the package is, for the words of a failure.
  ZipWriter(ByteSink& sink, FileKind kind);
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  // Copies an entry of `reader` without compressing it again: its packed bytes, CRC and sizes.
  // They are inflated all the same, to check them: an entry whose bytes do not inflate to its
  // size and CRC is damaged (LedgerError), and a zip bomb is refused as when it is read.
  void CopyRaw(ZipReader& reader, const ZipEntry& entry);
  // Writes `content` as the part described by `like` (its name, date and attributes), deflated.
  void Add(const ZipEntry& like, std::string_view content);

  // An entry written in pieces: raw deflate data that the caller compresses itself.
  void BeginRaw(const ZipEntry& like, std::string_view localExtra);
  void WriteRaw(std::string_view packed);
  void EndRaw(std::uint64_t size, std::uint32_t crc);

  // Writes the central directory. Without Close, the package is incomplete.
  void Close(std::string_view comment);

 private:
  void Check(int result);
  // Counts an entry about to be written: a package is written with no more entries than one
  // is read with, so that the ledger reads its own output.
  void CountEntry();

  std::unique_ptr<ZipStreams> streams_;
  FileKind kind_;
  void* zip_ = nullptr;
  std::size_t entries_ = 0;
};

// The level the ledger's new parts are deflated at: fast, and the same every run, so that a
// second run over an output gives the same bytes.
inline constexpr int kDeflateLevel = 1;

class Deflater;

// A new entry written as its content comes, deflated piece by piece: a part too large to hold
// whole (the totals of a million groups, a calculation chain).
class DeflatedEntry {
 public:
  // Begins an entry described by `like` (its name, date and attributes) in `writer`.
  DeflatedEntry(ZipWriter& writer, const ZipEntry& like);
  DeflatedEntry(const DeflatedEntry&) = delete;
  DeflatedEntry& operator=(const DeflatedEntry&) = delete;
  ~DeflatedEntry();

  void Write(std::string_view bytes);
  // Ends the entry with its CRC and size.
  void Close();

 private:
  ZipWriter& writer_;
  std::unique_ptr<Deflater> deflater_;
  std::string packed_;
};

// Raw deflate (no zlib header, as a zip entry holds it) with the CRC of what it was given.
class Deflater {
 public:
  explicit Deflater(int level = kDeflateLevel);
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater();

  // Compresses `bytes`, appending the packed output to `out`; `finish` ends the stream.
  void Deflate(std::string_view bytes, bool finish, std::string& out);
  std::uint32_t crc() const noexcept { return crc_; }
  std::uint64_t size() const noexcept { return size_; }

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace quorvane::ledger::package
