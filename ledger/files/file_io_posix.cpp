#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ledger/files/file_io.h"

namespace quorvane::ledger {
namespace {

// A temporary file alive, for the signal handler: its folder's descriptor and its name.
struct TemporaryFile {
  std::atomic<bool> alive{false};
  int folder = -1;
  char name[64] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Room for the ledger's output and its totals at once, and more.
TemporaryFile gTemporaryFiles[8];

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

enum class Subject { kInput, kOutput };

// Why the system said no, as far as the user can act on it, with the system's own words.
FailureData Reason(int error, Subject subject) {
  FailureData data;
  switch (error) {
    case ENOSPC:
      data.reason = SystemReason::kNoSpace;
      break;
    case EDQUOT:
      data.reason = SystemReason::kQuota;
      break;
    case EACCES:
    case EPERM:
      data.reason = SystemReason::kDenied;
      break;
    case EROFS:
      data.reason = SystemReason::kReadOnlyDisk;
      break;
    case ENOENT:
      // A file to be written need not exist: what is missing is a folder on its way.
      data.reason =
          subject == Subject::kOutput ? SystemReason::kMissingFolder : SystemReason::kMissingFile;
      break;
    case EISDIR:
      data.reason = SystemReason::kIsAFolder;
      break;
    case EFBIG:
      data.reason = SystemReason::kFileTooLarge;
      break;
    default:
      break;
  }
  data.system = std::strerror(error);
  return data;
}

[[noreturn]] void FailOutput(const std::string& name, int error) {
  FailureData data = Reason(error, Subject::kOutput);
  data.file = name;
  throw LedgerError(Failure::kOutputUnwritable, std::move(data));
}

[[noreturn]] void FailInput(Failure kind, const std::string& name, int error) {
  FailureData data = Reason(error, Subject::kInput);
  data.file = name;
  throw LedgerError(kind, std::move(data));
}

int FdOf(std::intptr_t handle) {
  return static_cast<int>(handle);
}

void Remember(int folder, const std::string& name) {
  for (TemporaryFile& file : gTemporaryFiles) {
    if (!file.alive.load()) {
      file.folder = folder;
      std::memcpy(file.name, name.c_str(), std::min(name.size() + 1, sizeof file.name));
      file.name[sizeof file.name - 1] = '\0';
      file.alive.store(true);
      return;
    }
  }
  throw std::logic_error("more temporary files at once than the interrupt handler keeps");
}

void Forget(int folder) {
  for (TemporaryFile& file : gTemporaryFiles) {
    if (file.alive.load() && file.folder == folder) {
      file.alive.store(false);
    }
  }
}

void OnInterrupt(int signal) {
  for (TemporaryFile& file : gTemporaryFiles) {
    if (file.alive.load()) {
      unlinkat(file.folder, file.name, 0);
    }
  }
  // Ends with the signal's own status, as if it had not been caught: the signal is blocked
  // while its handler runs, and strikes with the default action as soon as the handler returns.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// Holds the interruptions back while several outputs take their places.
class InterruptionsHeldBack {
 public:
  InterruptionsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kInterruptions) {
      sigaddset(&held, signal);
    }
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  InterruptionsHeldBack(const InterruptionsHeldBack&) = delete;
  InterruptionsHeldBack& operator=(const InterruptionsHeldBack&) = delete;
  ~InterruptionsHeldBack() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

// The descriptor of this process that a path names through /proc: /dev/stdout, /dev/fd/1 and
// /proc/self/fd/1 all name descriptor 1. Opening such a path would open the file anew (from
// its start, no longer appending); the output goes to the descriptor itself instead.
std::optional<int> OwnDescriptor(const std::filesystem::path& path) {
  const std::string number = path.filename().string();
  if (number.empty() || number.size() > 9 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
  char folder[PATH_MAX];
  if (realpath(parent.c_str(), folder) == nullptr) {
    return std::nullopt;
  }
  const std::string process = "/proc/" + std::to_string(getpid());
  if (folder != process + "/fd" &&
      folder != process + "/task/" + std::to_string(gettid()) + "/fd") {
    return std::nullopt;
  }
  return std::stoi(number);
}

std::filesystem::path ReadLink(const std::filesystem::path& link, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), target.data(), target.size());
  if (length < 0) {
    FailOutput(name, errno);
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// An unnamed file in the temporary folder, gone when closed.
int OpenSpool(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') {
    folder = "/tmp";
  }
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = std::string(folder) + "/.quorvane-ledger.XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      FailureData data = Reason(errno, Subject::kOutput);
      data.file = name;
      data.text = folder;
      throw LedgerError(Failure::kTemporaryUnwritable, std::move(data));
    }
    unlink(pattern.c_str());
  }
  return fd;
}

// Writes all of `bytes`; returns 0, or the error that stopped it. `written` counts the bytes
// that went out either way.
int WriteAll(int fd, std::string_view bytes, std::uint64_t& written) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
    written += static_cast<std::uint64_t>(count);
  }
  return 0;
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

InputFile::InputFile(const std::filesystem::path& path) : owned_(true), name_(Utf8FromPath(path)) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FailInput(Failure::kInputUnopenable, name_, errno);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    close(fd);
    FailInput(Failure::kInputUnopenable, name_, error);
  }
  handle_ = fd;
  if (S_ISREG(status.st_mode)) {
    size_ = static_cast<std::uint64_t>(status.st_size);
  }
}

InputFile InputFile::StandardInput() noexcept {
  InputFile input;
  input.handle_ = STDIN_FILENO;
  input.name_ = "标准输入";
  return input;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      owned_(std::exchange(other.owned_, false)),
      name_(std::move(other.name_)),
      size_(other.size_),
      position_(other.position_) {}

InputFile::~InputFile() {
  if (owned_ && handle_ >= 0) {
    close(FdOf(handle_));
  }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = read(FdOf(handle_), buffer, size);
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      FailInput(Failure::kInputUnreadable, name_, errno);
    }
  }
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  if (!size_) {
    return ByteSource::ReadAt(offset, buffer, size);
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count =
        pread(FdOf(handle_), buffer + done, size - done, static_cast<off_t>(offset + done));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      FailInput(Failure::kInputUnreadable, name_, errno);
    }
    if (count == 0) {
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  return done;
}

OutputFile::OutputFile(const std::filesystem::path& path) : name_(Utf8FromPath(path)) {
  // Follows the links one at a time, as open would, to learn what the output finally is.
  std::filesystem::path current = path;
  for (int links = 0;; ++links) {
    if (const std::optional<int> descriptor = OwnDescriptor(current)) {
      if (fcntl(*descriptor, F_GETFD) < 0) {
        FailOutput(name_, errno);
      }
      handle_ = destination_ = *descriptor;
      direct_ = true;
      return;
    }
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) {
        FailOutput(name_, errno);
      }
      break;  // a new file
    }
    if (S_ISLNK(status.st_mode)) {
      if (links == kMaxLinks) {
        FailOutput(name_, ELOOP);
      }
      const std::filesystem::path target = ReadLink(current, name_);
      current = target.is_absolute() ? target : current.parent_path() / target;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      FailOutput(name_, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
      // A device, a FIFO: written as it is. A rename would put a file in its place.
      const int fd = open(current.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        FailOutput(name_, errno);
      }
      handle_ = destination_ = fd;
      ownsDestination_ = true;
      direct_ = true;
      seekable_ = lseek(fd, 0, SEEK_CUR) >= 0;
      return;
    }
    break;  // a regular file: replaced
  }
  target_ = current;
  OpenTemporaryBeside();
}

void OutputFile::OpenTemporaryBeside() {
  // In the output's folder, so that the rename stays on one file system; through the folder's
  // descriptor, so that the rename and the clean-up find it whatever happens to the path.
  const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    FailOutput(name_, errno);
  }
  for (int attempt = 0;; ++attempt) {
    // A short name, so that an output whose own name is near the limit still gets one.
    const std::string name =
        ".quorvane-ledger." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    // Readable by its owner only until Complete gives it the earlier file's permissions.
    const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      try {
        Remember(folderFd, name);
      } catch (...) {
        close(fd);
        unlinkat(folderFd, name.c_str(), 0);
        close(folderFd);
        throw;
      }
      handle_ = fd;
      folder_ = folderFd;
      temporary_ = name;
      seekable_ = true;
      return;
    }
    if (errno != EEXIST || attempt == 100) {
      const int error = errno;
      close(folderFd);
      FailOutput(name_, error);
    }
  }
}

OutputFile OutputFile::StandardOutput() noexcept {
  OutputFile output;
  output.handle_ = output.destination_ = STDOUT_FILENO;
  output.direct_ = true;
  output.name_ = "标准输出";
  return output;
}

void OutputFile::Write(std::string_view bytes) {
  std::uint64_t written = 0;
  const int error = WriteAll(FdOf(handle_), bytes, written);
  position_ += written;
  size_ = std::max(size_, position_);
  if (written > 0 && direct_ && !spooled_) {
    reachedDestination_ = true;
  }
  if (error != 0) {
    FailOutput(name_, error);
  }
}

void OutputFile::Seek(std::uint64_t offset) {
  if (!seekable_ || offset > size_) {
    throw std::logic_error("Seek on an output that cannot seek, or past what it has written");
  }
  if (lseek(FdOf(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    FailOutput(name_, errno);
  }
  position_ = offset;
}

void OutputFile::RequireRandomAccess() {
  if (size_ > 0) {
    throw std::logic_error("RequireRandomAccess after the output was written");
  }
  if (!seekable_) {
    handle_ = OpenSpool(name_);
    spooled_ = true;
    seekable_ = true;
  }
}

bool OutputFile::Overwrites(const InputFile& input) const {
  struct stat read {};
  if (fstat(FdOf(input.handle_), &read) != 0 || !S_ISREG(read.st_mode)) {
    return false;  // a terminal or a pipe may well be both
  }
  struct stat written {};
  const bool known = direct_ ? fstat(FdOf(destination_), &written) == 0
                             : fstatat(FdOf(folder_), target_.filename().c_str(), &written, 0) == 0;
  return known && read.st_dev == written.st_dev && read.st_ino == written.st_ino;
}

void OutputFile::Complete() {
  if (completed_) {
    return;
  }
  if (!direct_) {
    const int fd = FdOf(handle_);
    struct stat earlier {};
    mode_t mode = 0;
    if (fstatat(FdOf(folder_), target_.filename().c_str(), &earlier, 0) == 0 &&
        S_ISREG(earlier.st_mode)) {
      if (earlier.st_uid != geteuid() || earlier.st_gid != getegid()) {
        // Only root may give a file away; anyone else keeps the file as theirs.
        if (fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
          // not allowed: the file stays the writer's own
        }
      }
      mode = earlier.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) {
      FailOutput(name_, errno);
    }
    handle_ = -1;
    if (close(fd) != 0) {
      FailOutput(name_, errno);
    }
  } else if (spooled_) {
    const int spool = FdOf(std::exchange(handle_, destination_));
    spooled_ = false;
    std::string chunk(kCopyChunk, '\0');
    int error = 0;
    for (std::uint64_t offset = 0; error == 0 && offset < size_;) {
      const ssize_t count = pread(spool, chunk.data(), chunk.size(), static_cast<off_t>(offset));
      if (count <= 0) {
        if (count < 0 && errno == EINTR) {
          continue;
        }
        error = count < 0 ? errno : EIO;
        break;
      }
      std::uint64_t written = 0;
      error = WriteAll(FdOf(destination_),
                       std::string_view(chunk.data(), static_cast<std::size_t>(count)), written);
      reachedDestination_ = reachedDestination_ || written > 0;
      offset += static_cast<std::uint64_t>(count);
    }
    close(spool);
    if (error != 0) {
      FailOutput(name_, error);
    }
  }
  if (direct_ && ownsDestination_) {
    ownsDestination_ = false;
    handle_ = -1;
    if (close(FdOf(std::exchange(destination_, -1))) != 0) {
      FailOutput(name_, errno);
    }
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
  const int folder = FdOf(folder_);
  if (renameat(folder, temporary_.c_str(), folder, target_.filename().c_str()) != 0) {
    FailOutput(name_, errno);
  }
  Forget(folder);
  temporary_.clear();
  reachedDestination_ = true;
  // The rename reaches the disk with the folder. A file system that cannot flush a folder
  // (EINVAL) has nothing to flush.
  std::optional<LedgerError> warning;
  if (fsync(folder) != 0 && errno != EINVAL) {
    FailureData data = Reason(errno, Subject::kOutput);
    data.file = name_;
    warning.emplace(Failure::kWarningFolderNotFlushed, std::move(data));
  }
  close(FdOf(std::exchange(folder_, -1)));
  return warning;
}

void OutputFile::Discard() noexcept {
  if (spooled_ && handle_ >= 0) {
    close(FdOf(handle_));
  } else if (!direct_ && handle_ >= 0) {
    close(FdOf(handle_));
  }
  handle_ = -1;
  if (ownsDestination_ && destination_ >= 0) {
    close(FdOf(destination_));
  }
  destination_ = -1;
  ownsDestination_ = false;
  spooled_ = false;
  if (folder_ >= 0) {
    if (!temporary_.empty()) {
      unlinkat(FdOf(folder_), temporary_.c_str(), 0);
      Forget(FdOf(folder_));
      temporary_.clear();
    }
    close(FdOf(folder_));
    folder_ = -1;
  }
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

void RemoveTemporaryFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterruptions) {
    sigaddset(&action.sa_mask, signal);
  }
  for (const int signal : kInterruptions) {
    // A signal ignored at start was ignored on purpose (nohup, a script's background job).
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
  // Past a file-size limit a write then fails with EFBIG, like a full disk.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace quorvane::ledger
