// The file policy, whatever the platform, over the system's calls in os.h:
// - the input is read by offsets where it is a file, so that a workbook is read from its end
//   while its rows are read from the start;
// - an output that is a regular file, or nothing yet, is written to a temporary file beside it
//   that takes its place only when complete: flushed to the disk with the earlier file's
//   permissions and owner (its attributes on Windows), then renamed over it;
// - links are followed to the file they end at, which is replaced while the link stays;
// - special files (devices, FIFOs, NUL, named pipes, the program's own standard output) are
//   written directly, through a spool when the writer must seek and they cannot;
// - a read-only earlier output, or one another program holds open, is refused at the start;
// - outputs are committed together: all complete first, then renamed one after the other with
//   interruptions held back; a failure or an interruption removes every temporary file.
#include "ledger/files/file_io.h"

#include <algorithm>
#include <utility>

namespace quorvane::ledger {
namespace {

using os::Errc;

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
constexpr int kMaxNameAttempts = 100;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// Makes a call again for as long as a signal interrupts it.
template <typename Call>
os::Error Retried(Call call) {
  os::Error error;
  do {
    error = call();
  } while (error.kind == Errc::kInterrupted);
  return error;
}

// Writes all of `bytes`; returns the error that stopped it. `written` counts the bytes that
// went out either way.
os::Error WriteAll(os::Handle file, std::string_view bytes, std::uint64_t& written) {
  while (!bytes.empty()) {
    std::size_t count = 0;
    if (const os::Error error = Retried([&] { return os::Write(file, bytes, count); })) {
      return error;
    }
    bytes.remove_prefix(count);
    written += count;
  }
  return {};
}

// A new file in `folder` named after this process, .quorvane-ledger.PID.N.tmp (a spool:
// .PID.spool.N.tmp), with the first N that no file has. Short, so that an output whose own name
// is near the limit of 255 characters still gets one.
os::Error CreateNamedAfterProcess(const os::Folder& folder, os::Mode mode, os::Path& name,
                                  os::Handle& file) {
  const std::string prefix = ".quorvane-ledger." + std::to_string(os::ProcessId()) + "." +
                             (mode == os::Mode::kSpool ? "spool." : "");
  for (int attempt = 0;; ++attempt) {
    name = prefix + std::to_string(attempt) + ".tmp";
    const os::Error error = os::Open(folder, name, mode, file);
    if (error.kind != Errc::kExists || attempt == kMaxNameAttempts) {
      return error;
    }
  }
}

class InterruptionsHeldBack {
 public:
  InterruptionsHeldBack() { os::HoldInterruptions(); }
  InterruptionsHeldBack(const InterruptionsHeldBack&) = delete;
  InterruptionsHeldBack& operator=(const InterruptionsHeldBack&) = delete;
  ~InterruptionsHeldBack() { os::ReleaseInterruptions(); }
};

// A file to be written need not exist: what is missing is a folder on its way.
FailureData OutputFailure(const os::Error& error, const std::string& name) {
  FailureData data = os::Describe(error);
  if (data.reason == SystemReason::kMissingFile) {
    data.reason = SystemReason::kMissingFolder;
  }
  data.file = name;
  return data;
}

}  // namespace

// The input.

InputFile::InputFile(const std::filesystem::path& path) : owned_(true), name_(Utf8FromPath(path)) {
  os::Path full;
  os::Error error = os::FullPath(path, full);
  if (error || (error = os::Open({}, full, os::Mode::kRead, handle_))) {
    Fail(Failure::kInputUnopenable, error);
  }
  os::FileStatus status;
  error = os::Status(handle_, status);
  if (error || status.type == os::FileType::kFolder) {
    os::Close(std::exchange(handle_, os::kNoHandle));
    Fail(Failure::kInputUnopenable, error ? error : os::Error{Errc::kIsAFolder});
  }
  if (status.type == os::FileType::kRegular) {
    size_ = status.size;
  }
}

InputFile InputFile::StandardInput() noexcept {
  InputFile input;
  input.handle_ = os::Standard(os::Mode::kRead);
  input.name_ = "标准输入";
  return input;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, os::kNoHandle)),
      owned_(std::exchange(other.owned_, false)),
      name_(std::move(other.name_)),
      size_(other.size_),
      position_(other.position_) {}

InputFile::~InputFile() {
  if (owned_) {
    os::Close(handle_);
  }
}

void InputFile::Fail(Failure kind, const os::Error& error) const {
  FailureData data = os::Describe(error);
  data.file = name_;
  throw LedgerError(kind, std::move(data));
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  // A file is read by offsets, so that ReadAt does not move where Read goes on.
  const std::optional<std::uint64_t> offset = size_ ? std::optional(position_) : std::nullopt;
  std::size_t count = 0;
  if (const os::Error error =
          Retried([&] { return os::Read(handle_, buffer, size, offset, count); })) {
    Fail(Failure::kInputUnreadable, error);
  }
  position_ += count;
  return count;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  if (!size_) {
    return ByteSource::ReadAt(offset, buffer, size);
  }
  std::size_t done = 0;
  for (std::size_t count = 1; done < size && count > 0; done += count) {
    if (const os::Error error = Retried(
            [&] { return os::Read(handle_, buffer + done, size - done, offset + done, count); })) {
      Fail(Failure::kInputUnreadable, error);
    }
  }
  return done;
}

// The output.

OutputFile::OutputFile(const std::filesystem::path& path) : name_(Utf8FromPath(path)) {
  try {
    Open(path);
  } catch (...) {
    Discard();
    throw;
  }
}

void OutputFile::Open(const std::filesystem::path& path) {
  os::Path current;
  Check(os::FullPath(path, current));
  // Follows the links one at a time, as opening would, to learn what the output finally is.
  for (int links = 0;; ++links) {
    if (const std::optional<os::Handle> own = os::OwnStream(current)) {
      // Opened anew it would start over, no longer appending: the stream itself instead.
      os::FileStatus status;
      Check(os::Status(*own, status));
      handle_ = destination_ = *own;
      direct_ = true;
      return;
    }
    os::FileStatus status;
    if (const os::Error error = os::Status({}, current, status)) {
      if (error.kind != Errc::kNotFound) {
        Fail(error);
      }
      break;  // a new file
    }
    if (status.type == os::FileType::kLink) {
      if (links == kMaxLinks) {
        Fail({Errc::kTooManyLinks});
      }
      current = status.link.is_absolute() ? status.link : current.parent_path() / status.link;
      continue;
    }
    if (status.type == os::FileType::kFolder) {
      Fail({Errc::kIsAFolder});
    }
    if (status.type == os::FileType::kSpecial) {
      // A device, a FIFO, a pipe: written as it is. A rename would put a file in its place.
      Check(os::Open({}, current, os::Mode::kWrite, handle_));
      destination_ = handle_;
      ownsDestination_ = true;
      direct_ = true;
      seekable_ = os::CanSeek(handle_);
      return;
    }
    // A regular file: replaced. Where the system would refuse that at the end (read-only, or
    // held open by another program: most often last month's result, still open in a
    // spreadsheet), said before any work is done.
    if (status.readOnly) {
      Fail({Errc::kReadOnlyFile});
    }
    if (os::HeldOpen(current)) {
      throw LedgerError(Failure::kOutputHeldOpen, {.file = name_});
    }
    break;
  }
  target_ = current;
  OpenTemporaryBeside();
}

void OutputFile::OpenTemporaryBeside() {
  // In the output's folder, so that the rename stays on one file system.
  Check(os::OpenFolder(target_.parent_path(), folder_));
  leaf_ = target_.filename();
  os::Path name;
  Check(CreateNamedAfterProcess(folder_, os::Mode::kCreate, name, handle_));
  temporary_ = name;
  seekable_ = true;
  os::RememberTemporary(folder_, temporary_);
}

OutputFile OutputFile::StandardOutput() noexcept {
  OutputFile output;
  output.handle_ = output.destination_ = os::Standard(os::Mode::kWrite);
  output.direct_ = true;
  output.name_ = "标准输出";
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, os::kNoHandle)),
      destination_(std::exchange(other.destination_, os::kNoHandle)),
      folder_(std::exchange(other.folder_, {})),
      ownsDestination_(std::exchange(other.ownsDestination_, false)),
      direct_(other.direct_),
      seekable_(other.seekable_),
      spooled_(std::exchange(other.spooled_, false)),
      reachedDestination_(other.reachedDestination_),
      completed_(other.completed_),
      position_(other.position_),
      size_(other.size_),
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      leaf_(std::move(other.leaf_)),
      temporary_(std::exchange(other.temporary_, {})) {}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Fail(const os::Error& error) const {
  throw LedgerError(Failure::kOutputUnwritable, OutputFailure(error, name_));
}

void OutputFile::Check(const os::Error& error) const {
  if (error) {
    Fail(error);
  }
}

void OutputFile::Write(std::string_view bytes) {
  std::uint64_t written = 0;
  const os::Error error = WriteAll(handle_, bytes, written);
  position_ += written;
  size_ = std::max(size_, position_);
  reachedDestination_ = reachedDestination_ || (written > 0 && direct_ && !spooled_);
  Check(error);
}

bool OutputFile::CanSeek() const {
  return seekable_;
}

void OutputFile::Seek(std::uint64_t offset) {
  if (!seekable_ || offset > size_) {
    throw std::logic_error("Seek on an output that cannot seek, or past what it has written");
  }
  Check(os::Seek(handle_, offset));
  position_ = offset;
}

void OutputFile::RequireRandomAccess() {
  if (size_ > 0) {
    throw std::logic_error("RequireRandomAccess after the output was written");
  }
  if (seekable_) {
    return;
  }
  // A spool in the temporary folder, which no name reaches.
  os::Path path;
  Check(os::TemporaryFolder(path));
  os::Folder folder;
  os::Path name;
  os::Error error = os::OpenFolder(path, folder);
  if (!error) {
    error = CreateNamedAfterProcess(folder, os::Mode::kSpool, name, handle_);
    os::Close(folder.handle);
  }
  if (error) {
    FailureData data = OutputFailure(error, name_);
    data.text = Utf8FromPath(path);
    throw LedgerError(Failure::kTemporaryUnwritable, std::move(data));
  }
  spooled_ = true;
  seekable_ = true;
}

bool OutputFile::Overwrites(const InputFile& input) const {
  os::FileStatus read;
  if (os::Status(input.handle_, read) || read.type != os::FileType::kRegular || !read.id) {
    return false;  // a terminal or a pipe may well be both
  }
  os::FileStatus written;
  const os::Error error =
      direct_ ? os::Status(destination_, written) : os::Status(folder_, leaf_, written);
  return !error && read.id == written.id;
}

void OutputFile::Complete() {
  if (completed_) {
    return;
  }
  if (!direct_) {
    os::FileStatus earlier;
    const bool replaces =
        !os::Status(folder_, leaf_, earlier) && earlier.type == os::FileType::kRegular;
    if (replaces && earlier.readOnly) {
      Fail({Errc::kReadOnlyFile});  // made read-only during the run
    }
    Check(os::Seal(std::exchange(handle_, os::kNoHandle), folder_, temporary_,
                   replaces ? &earlier : nullptr));
  } else if (spooled_) {
    // The whole spool to the destination, from its start.
    const os::Handle spool = std::exchange(handle_, destination_);
    spooled_ = false;
    std::string chunk(kCopyChunk, '\0');
    os::Error error;
    std::uint64_t written = 0;  // and where the spool is read next
    for (std::size_t count = 0; !error && written < size_;) {
      error = Retried([&] { return os::Read(spool, chunk.data(), chunk.size(), written, count); });
      if (!error) {
        error = count == 0 ? os::Error{Errc::kCutShort}
                           : WriteAll(destination_, std::string_view(chunk.data(), count), written);
      }
    }
    reachedDestination_ = reachedDestination_ || written > 0;
    os::Close(spool);
    Check(error);
  }
  if (direct_ && ownsDestination_) {
    ownsDestination_ = false;
    handle_ = os::kNoHandle;
    Check(os::Close(std::exchange(destination_, os::kNoHandle)));
  }
  completed_ = true;
}

std::optional<LedgerError> OutputFile::Publish() {
  if (temporary_.empty()) {
    return std::nullopt;  // written directly, or already in place
  }
  if (!completed_) {
    throw std::logic_error("Publish before Complete");
  }
  const InterruptionsHeldBack heldBack;
  Check(os::Replace(folder_, temporary_, leaf_));
  os::ForgetTemporary(folder_, temporary_);
  temporary_.clear();
  reachedDestination_ = true;
  // The rename reaches the disk with its folder; the output is in place whether or not it does.
  std::optional<LedgerError> warning;
  if (const os::Error error = os::FlushFolder(folder_)) {
    warning.emplace(Failure::kWarningFolderNotFlushed, OutputFailure(error, name_));
  }
  os::Close(std::exchange(folder_, {}).handle);
  return warning;
}

void OutputFile::Discard() noexcept {
  if (spooled_ || !direct_) {
    os::Close(handle_);
  }
  if (ownsDestination_) {
    os::Close(destination_);
  }
  handle_ = destination_ = os::kNoHandle;
  ownsDestination_ = spooled_ = false;
  if (!temporary_.empty()) {
    os::Remove(folder_, temporary_);
    os::ForgetTemporary(folder_, temporary_);
    temporary_.clear();
  }
  os::Close(std::exchange(folder_, {}).handle);
}

std::vector<LedgerError> CommitOutputs(std::span<OutputFile* const> outputs) {
  for (OutputFile* output : outputs) {
    output->Complete();
  }
  // An interruption now waits until every output is in place (or a rename has failed).
  const InterruptionsHeldBack heldBack;
  std::vector<LedgerError> warnings;
  for (OutputFile* output : outputs) {
    if (std::optional<LedgerError> warning = output->Publish()) {
      warnings.push_back(std::move(*warning));
    }
  }
  return warnings;
}

}  // namespace quorvane::ledger
