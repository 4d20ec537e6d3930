#include "ledger/package/zip_package.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "ledger/text/failure.h"

namespace quorvane::ledger::package {

// minizip's file functions over a ByteSource or a ByteSink. They are C callbacks: an exception
// of the stream is kept here, the call reports an error to minizip, and the C++ side rethrows
// it once minizip returns.
struct ZipStreams {
  ByteSource* source = nullptr;
  ByteSink* sink = nullptr;
  std::uint64_t position = 0;
  std::uint64_t end = 0;  // the source's size, or how far the sink has been written
  std::exception_ptr error;
  zlib_filefunc64_def functions{};

  void RethrowError() {
    if (error) {
      std::rethrow_exception(std::exchange(error, nullptr));
    }
  }

  static ZipStreams& Of(voidpf opaque) { return *static_cast<ZipStreams*>(opaque); }

  static voidpf ZCALLBACK OpenFile(voidpf opaque, const void* /*name*/, int /*mode*/) {
    return opaque;
  }

  static uLong ZCALLBACK ReadFile(voidpf opaque, voidpf /*stream*/, void* buffer, uLong size) {
    ZipStreams& self = Of(opaque);
    if (self.source == nullptr || self.error) {
      return 0;
    }
    try {
      uLong done = 0;
      while (done < size) {
        const std::size_t count =
            self.source->ReadAt(self.position, static_cast<char*>(buffer) + done,
                                static_cast<std::size_t>(size - done));
        if (count == 0) {
          break;
        }
        done += static_cast<uLong>(count);
        self.position += count;
      }
      return done;
    } catch (...) {
      self.error = std::current_exception();
      return 0;
    }
  }

  static uLong ZCALLBACK WriteFile(voidpf opaque, voidpf /*stream*/, const void* buffer,
                                   uLong size) {
    ZipStreams& self = Of(opaque);
    if (self.sink == nullptr || self.error) {
      return 0;
    }
    try {
      self.sink->Write(std::string_view(static_cast<const char*>(buffer), size));
      self.position += size;
      self.end = std::max(self.end, self.position);
      return size;
    } catch (...) {
      self.error = std::current_exception();
      return 0;
    }
  }

  static ZPOS64_T ZCALLBACK Tell(voidpf opaque, voidpf /*stream*/) { return Of(opaque).position; }

  static long ZCALLBACK Seek(voidpf opaque, voidpf /*stream*/, ZPOS64_T offset, int origin) {
    ZipStreams& self = Of(opaque);
    std::uint64_t target = offset;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
      target += self.position;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
      target += self.end;
    }
    if (target > self.end) {
      return -1;
    }
    if (self.sink != nullptr) {
      try {
        self.sink->Seek(target);
      } catch (...) {
        self.error = std::current_exception();
        return -1;
      }
    }
    self.position = target;
    return 0;
  }

  static int ZCALLBACK CloseFile(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }
  static int ZCALLBACK TestError(voidpf opaque, voidpf /*stream*/) {
    return Of(opaque).error ? 1 : 0;
  }

  ZipStreams() {
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = CloseFile;
    functions.zerror_file = TestError;
    functions.opaque = this;
  }
};

namespace {

constexpr std::uint32_t kEncryptedFlag = 0x0001;
constexpr std::uint32_t kDataDescriptorFlag = 0x0008;
constexpr std::uint32_t kUtf8NameFlag = 0x0800;
// The part of a local header before its name: the least room an entry takes besides its data.
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::size_t kCopyBuffer = 64 * 1024;

LedgerError PackageFailure(Failure kind, FileKind format, std::string part = {}) {
  FailureData data;
  data.format = format;
  data.part = std::move(part);
  return LedgerError(kind, std::move(data));
}

// Part names are compared without regard to ASCII case, as the packages' readers do.
int CompareIgnoringCase(std::string_view a, std::string_view b) noexcept {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char x = lower(a[i]);
    const char y = lower(b[i]);
    if (x != y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// An extra field without its ZIP64 record: minizip writes its own where the sizes need one.
// The field is a list of (id, size, data) records; what follows a record that runs past the
// end is kept as it is.
std::string WithoutZip64(std::string_view extra) {
  std::string kept;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(extra[at + i]); };
    const unsigned id = byte(0) | (byte(1) << 8);
    const std::size_t size = byte(2) | (byte(3) << 8);
    if (at + 4 + size > extra.size()) {
      break;
    }
    if (id != 0x0001) {
      kept.append(extra.substr(at, 4 + size));
    }
    at += 4 + size;
  }
  kept.append(extra.substr(at));
  return kept;
}

}  // namespace

ZipReader::ZipReader(ByteSource& source, FileKind kind)
    : streams_(std::make_unique<ZipStreams>()), kind_(kind) {
  streams_->source = &source;
  fileSize_ = source.Size().value_or(0);
  streams_->end = fileSize_;
  zip_ = unzOpen2_64("", &streams_->functions);
  if (zip_ == nullptr) {
    streams_->RethrowError();
    throw PackageFailure(Failure::kPackageCutShort, kind_);
  }
  try {
    ReadDirectory();
  } catch (...) {
    unzClose(zip_);  // the destructor does not run for a constructor that throws
    throw;
  }
}

void ZipReader::ReadDirectory() {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip_, &global) != UNZ_OK) {
    Fail(nullptr);
  }
  if (global.size_comment > 0) {
    comment_.resize(global.size_comment);
    if (unzGetGlobalComment(zip_, comment_.data(), static_cast<uLong>(comment_.size())) < 0) {
      Fail(nullptr);
    }
  }
  if (comment_.find('\0') != std::string::npos) {
    Fail(nullptr);
  }
  CheckEntryCount(global.number_entry, kind_);
  // Every entry takes at least its header and its packed bytes of the file: a directory that
  // claims more describes entries that overlap, and copying them would write more than was read.
  std::uint64_t claimed = 0;
  std::size_t directoryBytes = 0;
  for (int status = unzGoToFirstFile(zip_); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(zip_)) {
    if (status != UNZ_OK) {
      Fail(nullptr);
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      Fail(nullptr);
    }
    directoryBytes += info.size_filename + info.size_file_extra + info.size_file_comment;
    if (entries_.size() >= kMaxEntries || directoryBytes > kMaxDirectoryBytes) {
      FailureData data;
      data.format = kind_;
      data.count = kMaxEntries;
      data.limit = kMaxDirectoryBytes;
      throw LedgerError(Failure::kDirectoryTooLarge, std::move(data));
    }
    ZipEntry entry;
    entry.name.resize(info.size_filename);
    entry.centralExtra.resize(info.size_file_extra);
    entry.comment.resize(info.size_file_comment);
    if (unzGetCurrentFileInfo64(zip_, &info, entry.name.data(), info.size_filename,
                                entry.centralExtra.data(), info.size_file_extra,
                                entry.comment.data(), info.size_file_comment) != UNZ_OK) {
      Fail(nullptr);
    }
    // minizip is given names and comments as C strings when they are written: one with a NUL
    // in it would be written cut short, or as the name of another part. No program writes one.
    if (entry.name.find('\0') != std::string::npos ||
        entry.comment.find('\0') != std::string::npos) {
      Fail(nullptr);
    }
    entry.packedSize = info.compressed_size;
    entry.size = info.uncompressed_size;
    entry.crc = static_cast<std::uint32_t>(info.crc);
    entry.method = static_cast<int>(info.compression_method);
    entry.flags = static_cast<std::uint32_t>(info.flag);
    entry.versionMadeBy = static_cast<std::uint32_t>(info.version);
    entry.dosDate = static_cast<std::uint32_t>(info.dosDate);
    entry.internalAttributes = static_cast<std::uint32_t>(info.internal_fa);
    entry.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
    entry.directoryOffset = unzGetOffset64(zip_);
    if ((entry.flags & kEncryptedFlag) != 0) {
      throw PackageFailure(Failure::kEntryEncrypted, kind_, entry.name);
    }
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
      throw PackageFailure(Failure::kEntryMethodUnknown, kind_, entry.name);
    }
    claimed += kLocalHeaderSize + entry.name.size() + entry.packedSize;
    if (entry.packedSize > fileSize_ || claimed > fileSize_) {
      throw PackageFailure(Failure::kEntriesOverlap, kind_);
    }
    entries_.push_back(std::move(entry));
  }
  // The entries by name, as indexes: a package of tens of thousands of entries takes no copy
  // of their names.
  byName_.resize(entries_.size());
  for (std::uint32_t i = 0; i < byName_.size(); ++i) {
    byName_[i] = i;
  }
  const auto byNameOrder = [&](std::uint32_t a, std::uint32_t b) {
    return CompareIgnoringCase(entries_[a].name, entries_[b].name) < 0;
  };
  std::sort(byName_.begin(), byName_.end(), byNameOrder);
  const auto same =
      std::adjacent_find(byName_.begin(), byName_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareIgnoringCase(entries_[a].name, entries_[b].name) == 0;
      });
  if (same != byName_.end()) {
    throw PackageFailure(Failure::kDuplicateEntries, kind_);
  }
}

ZipReader::~ZipReader() {
  if (zip_ != nullptr) {
    Close();
    unzClose(zip_);
  }
}

const ZipEntry* ZipReader::Find(std::string_view name) const {
  const auto found = std::lower_bound(
      byName_.begin(), byName_.end(), name, [&](std::uint32_t entry, std::string_view wanted) {
        return CompareIgnoringCase(entries_[entry].name, wanted) < 0;
      });
  return found != byName_.end() && CompareIgnoringCase(entries_[*found].name, name) == 0
             ? &entries_[*found]
             : nullptr;
}

void ZipReader::Fail(const ZipEntry* entry) {
  streams_->RethrowError();
  if (entry == nullptr) {
    throw PackageFailure(Failure::kDirectoryUnreadable, kind_);
  }
  throw PackageFailure(Failure::kEntryUnreadable, kind_, entry->name);
}

void ZipReader::GoTo(const ZipEntry& entry) {
  Close();
  if (unzSetOffset64(zip_, entry.directoryOffset) != UNZ_OK) {
    Fail(&entry);
  }
}

std::string ZipReader::ReadWhole(const ZipEntry& entry, std::size_t limit) {
  if (entry.size > limit) {
    FailureData data;
    data.format = kind_;
    data.part = entry.name;
    data.count = entry.size;
    data.limit = limit;
    throw LedgerError(Failure::kPartTooLarge, std::move(data));
  }
  Open(entry);
  std::string bytes(static_cast<std::size_t>(entry.size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t count = Read(bytes.data() + done, bytes.size() - done);
    if (count == 0) {
      break;
    }
    done += count;
  }
  // Reads the end, where the size and the CRC are checked.
  char end;
  if (done != bytes.size() || Read(&end, 1) != 0) {
    Fail(&entry);
  }
  Close();
  return bytes;
}

void ZipReader::CheckNoBomb(const ZipEntry& entry) const {
  if (entry.size > kMaxInflatedSize && entry.size > kMaxInflationRatio * entry.packedSize) {
    FailureData data;
    data.format = kind_;
    data.part = entry.name;
    data.count = entry.size;
    data.limit = entry.size / std::max<std::uint64_t>(entry.packedSize, 1);
    throw LedgerError(Failure::kZipBomb, std::move(data));
  }
}

void ZipReader::Open(const ZipEntry& entry) {
  CheckNoBomb(entry);
  GoTo(entry);
  if (unzOpenCurrentFile(zip_) != UNZ_OK) {
    Fail(&entry);
  }
  open_ = &entry;
  inflated_ = 0;
  dataStart_ = unzGetCurrentFileZStreamPos64(zip_);
}

std::size_t ZipReader::Read(char* buffer, std::size_t size) {
  const auto request =
      static_cast<unsigned>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
  const int count = unzReadCurrentFile(zip_, buffer, request);
  if (count < 0) {
    Fail(open_);
  }
  if (count > 0) {
    inflated_ += static_cast<std::uint64_t>(count);
    return static_cast<std::size_t>(count);
  }
  // minizip stops at the declared size; a stream that ends before it, or whose bytes do not
  // have the declared CRC, is damaged.
  const ZipEntry* entry = std::exchange(open_, nullptr);
  const int closed = unzCloseCurrentFile(zip_);
  if (inflated_ != entry->size || closed != UNZ_OK) {
    Fail(entry);
  }
  return 0;
}

double ZipReader::Progress() const noexcept {
  if (open_ == nullptr || open_->packedSize == 0) {
    return 1.0;
  }
  const std::uint64_t consumed = unzGetCurrentFileZStreamPos64(zip_) - dataStart_;
  return std::min(1.0, static_cast<double>(consumed) / static_cast<double>(open_->packedSize));
}

void ZipReader::Close() noexcept {
  if (open_ != nullptr) {
    unzCloseCurrentFile(zip_);
    open_ = nullptr;
  }
}

void ZipReader::OpenRaw(const ZipEntry& entry) {
  GoTo(entry);
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(zip_, &method, &level, 1) != UNZ_OK) {
    Fail(&entry);
  }
  open_ = &entry;
}

std::size_t ZipReader::ReadRaw(char* buffer, std::size_t size) {
  const int count = unzReadCurrentFile(zip_, buffer, static_cast<unsigned>(size));
  if (count < 0) {
    Fail(open_);
  }
  return static_cast<std::size_t>(count);
}

std::string ZipReader::LocalExtra() {
  const int size = unzGetLocalExtrafield(zip_, nullptr, 0);
  if (size < 0) {
    Fail(open_);
  }
  std::string extra(static_cast<std::size_t>(size), '\0');
  if (size > 0 && unzGetLocalExtrafield(zip_, extra.data(), static_cast<unsigned>(size)) != size) {
    Fail(open_);
  }
  return extra;
}

ZipWriter::ZipWriter(ByteSink& sink, FileKind kind)
    : streams_(std::make_unique<ZipStreams>()), kind_(kind) {
  streams_->sink = &sink;
  streams_->position = sink.Position();
  streams_->end = streams_->position;
  zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &streams_->functions);
  if (zip_ == nullptr) {
    Check(ZIP_ERRNO);
  }
}

ZipWriter::~ZipWriter() {
  if (zip_ != nullptr) {
    // An abandoned package, whose output the caller discards: minizip's memory is freed and
    // nothing more is written.
    streams_->sink = nullptr;
    zipClose(zip_, nullptr);
  }
}

void ZipWriter::Check(int result) {
  streams_->RethrowError();
  if (result != ZIP_OK) {
    // minizip fails on its own only for a fault of the program's (the stream's errors are
    // rethrown above).
    throw std::logic_error("minizip failed to write, code " + std::to_string(result));
  }
}

namespace {

zip_fileinfo FileInfo(const ZipEntry& entry) {
  zip_fileinfo info{};
  info.dosDate = entry.dosDate;
  info.internal_fa = entry.internalAttributes;
  info.external_fa = entry.externalAttributes;
  if (info.dosDate == 0) {
    // minizip takes a date of 0 for none given and makes one of tmz_date; these fields make
    // it 0 again (day 0 of month 0 of 1980), as the entry had it (SheetJS writes 0).
    info.tmz_date.tm_mday = 0;
    info.tmz_date.tm_mon = static_cast<uInt>(-1);
    info.tmz_date.tm_year = 1980;
  }
  return info;
}

}  // namespace

namespace {

// An entry's packed bytes checked as they are copied: they must inflate to exactly the entry's
// size and CRC (stored ones are their own content), so that damage a zip tool would report is
// not copied into the output unseen.
class PackedCheck {
 public:
  explicit PackedCheck(const ZipEntry& entry) : entry_(entry), deflated_(entry.method != 0) {
    crc_ = crc32(0, nullptr, 0);
    if (deflated_ && inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
      throw std::bad_alloc();
    }
  }
  ~PackedCheck() {
    if (deflated_) {
      inflateEnd(&z_);
    }
  }
  PackedCheck(const PackedCheck&) = delete;
  PackedCheck& operator=(const PackedCheck&) = delete;

  void Add(const char* packed, std::size_t count) {
    if (!deflated_) {
      Count(packed, count);
      return;
    }
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    z_.avail_in = static_cast<uInt>(count);
    while (z_.avail_in > 0 && !ended_) {
      z_.next_out = reinterpret_cast<Bytef*>(scratch_);
      z_.avail_out = sizeof scratch_;
      const int result = inflate(&z_, Z_NO_FLUSH);
      Count(scratch_, sizeof scratch_ - z_.avail_out);
      if (result == Z_STREAM_END) {
        ended_ = true;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        damaged_ = true;
        return;
      }
    }
    damaged_ = damaged_ || z_.avail_in > 0;  // bytes after the end of the stream
  }

  bool Sound() const noexcept {
    return !damaged_ && (!deflated_ || ended_) && size_ == entry_.size && crc_ == entry_.crc;
  }

 private:
  void Count(const char* bytes, std::size_t count) {
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes), count);
    size_ += count;
    // It inflates past its size: stop rather than inflate a bomb to its end.
    damaged_ = damaged_ || size_ > entry_.size;
    if (damaged_) {
      ended_ = true;
    }
  }

  const ZipEntry& entry_;
  bool deflated_;
  z_stream z_{};
  uLong crc_ = 0;
  std::uint64_t size_ = 0;
  bool ended_ = false;
  bool damaged_ = false;
  char scratch_[64 * 1024];
};

}  // namespace

void CheckEntryCount(std::uint64_t count, FileKind kind) {
  if (count > kMaxEntries) {
    throw LedgerError(Failure::kTooManyEntries,
                      {.count = count, .limit = kMaxEntries, .format = kind});
  }
}

void ZipWriter::CountEntry() {
  CheckEntryCount(++entries_, kind_);
}

void ZipWriter::CopyRaw(ZipReader& reader, const ZipEntry& entry) {
  CountEntry();
  reader.CheckNoBomb(entry);
  reader.OpenRaw(entry);
  const std::string localExtra = WithoutZip64(reader.LocalExtra());
  const std::string centralExtra = WithoutZip64(entry.centralExtra);
  const zip_fileinfo info = FileInfo(entry);
  Check(zipOpenNewFileInZip4_64(
      zip_, entry.name.c_str(), &info, localExtra.data(), static_cast<uInt>(localExtra.size()),
      centralExtra.data(), static_cast<uInt>(centralExtra.size()),
      entry.comment.empty() ? nullptr : entry.comment.c_str(), entry.method, 0, 1, -MAX_WBITS,
      DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, entry.versionMadeBy,
      entry.flags & ~(kEncryptedFlag | kDataDescriptorFlag), entry.size >= 0xFFFFFFFFu));
  std::string buffer(kCopyBuffer, '\0');
  std::uint64_t copied = 0;
  const auto check = std::make_unique<PackedCheck>(entry);
  while (const std::size_t count = reader.ReadRaw(buffer.data(), buffer.size())) {
    copied += count;
    check->Add(buffer.data(), count);
    Check(zipWriteInFileInZip(zip_, buffer.data(), static_cast<unsigned>(count)));
  }
  reader.Close();
  if (copied != entry.packedSize) {
    throw PackageFailure(Failure::kEntryUnreadable, reader.kind(), entry.name);
  }
  if (!check->Sound()) {
    throw PackageFailure(Failure::kEntryCrcMismatch, reader.kind(), entry.name);
  }
  Check(zipCloseFileInZipRaw64(zip_, entry.size, entry.crc));
}

void ZipWriter::Add(const ZipEntry& like, std::string_view content) {
  DeflatedEntry entry(*this, like);
  entry.Write(content);
  entry.Close();
}

DeflatedEntry::DeflatedEntry(ZipWriter& writer, const ZipEntry& like)
    : writer_(writer), deflater_(std::make_unique<Deflater>()) {
  writer_.BeginRaw(like, {});
}

DeflatedEntry::~DeflatedEntry() = default;

void DeflatedEntry::Write(std::string_view bytes) {
  deflater_->Deflate(bytes, false, packed_);
  if (packed_.size() >= kCopyBuffer) {
    writer_.WriteRaw(packed_);
    packed_.clear();
  }
}

void DeflatedEntry::Close() {
  deflater_->Deflate({}, true, packed_);
  writer_.WriteRaw(packed_);
  packed_.clear();
  writer_.EndRaw(deflater_->size(), deflater_->crc());
}

void ZipWriter::BeginRaw(const ZipEntry& like, std::string_view localExtra) {
  CountEntry();
  const std::string local = WithoutZip64(localExtra);
  const std::string central = WithoutZip64(like.centralExtra);
  const zip_fileinfo info = FileInfo(like);
  Check(zipOpenNewFileInZip4_64(
      zip_, like.name.c_str(), &info, local.data(), static_cast<uInt>(local.size()), central.data(),
      static_cast<uInt>(central.size()), like.comment.empty() ? nullptr : like.comment.c_str(),
      Z_DEFLATED, 0, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
      like.versionMadeBy, like.flags & kUtf8NameFlag, 0));
}

void ZipWriter::WriteRaw(std::string_view packed) {
  while (!packed.empty()) {
    const std::size_t piece = std::min<std::size_t>(packed.size(), 1u << 30);
    Check(zipWriteInFileInZip(zip_, packed.data(), static_cast<unsigned>(piece)));
    packed.remove_prefix(piece);
  }
}

void ZipWriter::EndRaw(std::uint64_t size, std::uint32_t crc) {
  Check(zipCloseFileInZipRaw64(zip_, size, crc));
}

void ZipWriter::Close(std::string_view comment) {
  const std::string text(comment);
  const int result = zipClose(zip_, text.empty() ? nullptr : text.c_str());
  zip_ = nullptr;
  Check(result);
}

struct Deflater::Stream {
  z_stream z{};
};

Deflater::Deflater(int level) : stream_(std::make_unique<Stream>()) {
  if (deflateInit2(&stream_->z, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::bad_alloc();
  }
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

Deflater::~Deflater() {
  deflateEnd(&stream_->z);
}

void Deflater::Deflate(std::string_view bytes, bool finish, std::string& out) {
  z_stream& z = stream_->z;
  if (!bytes.empty()) {  // crc32_z of a null buffer is the initial value, not the CRC so far
    crc_ = static_cast<std::uint32_t>(
        crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  }
  size_ += bytes.size();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    const std::size_t before = out.size();
    const std::size_t room = std::max<std::size_t>(bytes.size() / 2, 64 * 1024);
    out.resize(before + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(room);
    const int result = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (result == Z_STREAM_END || (!finish && z.avail_in == 0 && z.avail_out != 0)) {
      return;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      throw std::runtime_error("deflate failed");
    }
  }
}

}  // namespace quorvane::ledger::package
