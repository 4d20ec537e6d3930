// The file policy's calls on POSIX (Linux): descriptors, folders by descriptor, signals.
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
#include <stdexcept>

#include "ledger/files/file_io.h"
#include "ledger/files/os.h"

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
int gHolds = 0;
sigset_t gUnheld;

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

sigset_t Interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterruptions) {
    sigaddset(&set, signal);
  }
  return set;
}

os::Error Failed() {
  const int error = errno;
  return {error == EINTR    ? os::Errc::kInterrupted
          : error == EEXIST ? os::Errc::kExists
          : error == ENOENT ? os::Errc::kNotFound
                            : os::Errc::kOther,
          static_cast<std::uint32_t>(error)};
}

os::Error Done(bool succeeded) {
  return succeeded ? os::Error{} : Failed();
}

// A descriptor, or the error that kept it from being opened.
os::Error Opened(int fd, os::Handle& file) {
  if (fd < 0) {
    return Failed();
  }
  file = fd;
  return {};
}

os::Error Counted(ssize_t count, std::size_t& counted) {
  counted = count < 0 ? 0 : static_cast<std::size_t>(count);
  return Done(count >= 0);
}

int Fd(os::Handle handle) {
  return handle == os::kNoHandle ? AT_FDCWD : static_cast<int>(handle);
}

os::Error StatusOf(int result, const struct stat& info, os::FileStatus& status) {
  if (result != 0) {
    return Failed();
  }
  status.type = S_ISREG(info.st_mode)   ? os::FileType::kRegular
                : S_ISDIR(info.st_mode) ? os::FileType::kFolder
                : S_ISLNK(info.st_mode) ? os::FileType::kLink
                                        : os::FileType::kSpecial;
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.attributes = info.st_mode & 07777;
  status.owner = info.st_uid;
  status.group = info.st_gid;
  status.id = os::FileId{info.st_dev, info.st_ino};
  return {};
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

void RemoveTemporaryFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_mask = Interruptions();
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

namespace os {

FailureData Describe(const Error& error) {
  static constexpr struct {
    int code;
    SystemReason reason;
  } kReasons[] = {
      {ENOSPC, SystemReason::kNoSpace},     {EDQUOT, SystemReason::kQuota},
      {EACCES, SystemReason::kDenied},      {EPERM, SystemReason::kDenied},
      {EROFS, SystemReason::kReadOnlyDisk}, {ENOENT, SystemReason::kMissingFile},
      {EISDIR, SystemReason::kIsAFolder},   {EFBIG, SystemReason::kFileTooLarge},
  };
  int code = static_cast<int>(error.code);
  if (code == 0) {  // found by the policy
    code = error.kind == Errc::kIsAFolder      ? EISDIR
           : error.kind == Errc::kTooManyLinks ? ELOOP
           : error.kind == Errc::kReadOnlyFile ? EACCES
                                               : EIO;
  }
  FailureData data;
  for (const auto& [known, reason] : kReasons) {
    if (code == known) {
      data.reason = reason;
    }
  }
  data.system = std::strerror(code);
  return data;
}

Error FullPath(const Path& path, Path& full) {
  full = path;
  return {};
}

// Through /proc: /dev/stdout, /dev/fd/1 and /proc/self/fd/1 all name descriptor 1.
std::optional<Handle> OwnStream(const Path& path) {
  const std::string number = path.filename().string();
  if (number.empty() || number.size() > 9 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const Path parent = path.parent_path().empty() ? "." : path.parent_path();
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

Handle Standard(Mode mode) noexcept {
  return mode == Mode::kRead ? STDIN_FILENO : STDOUT_FILENO;
}

Error TemporaryFolder(Path& folder) {
  const char* tmpdir = std::getenv("TMPDIR");
  folder = tmpdir == nullptr || *tmpdir == '\0' ? "/tmp" : tmpdir;
  return {};
}

std::uint32_t ProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

Error Status(const Folder& folder, const Path& name, FileStatus& status) {
  struct stat info {};
  const int at = Fd(folder.handle);
  if (const Error error =
          StatusOf(fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW), info, status);
      error || status.type != FileType::kLink) {
    return error;
  }
  std::string link(PATH_MAX, '\0');
  const ssize_t length = readlinkat(at, name.c_str(), link.data(), link.size());
  link.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  status.link = link;
  return Done(length >= 0);
}

Error Status(Handle file, FileStatus& status) {
  struct stat info {};
  return StatusOf(fstat(Fd(file), &info), info, status);
}

bool HeldOpen(const Path& /*path*/) {
  return false;  // a rename replaces a file however it is open
}

Error Open(const Folder& folder, const Path& name, Mode mode, Handle& file) {
  const int at = Fd(folder.handle);
  // A spool is an unnamed file where the file system has them; else a named one, unlinked at
  // once.
  if (mode == Mode::kSpool &&
      !Opened(openat(at, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600), file)) {
    return {};
  }
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY | O_NOCTTY, O_WRONLY | O_CREAT | O_EXCL,
                                   O_RDWR | O_CREAT | O_EXCL};
  const Error error =
      Opened(openat(at, name.c_str(), kFlags[static_cast<int>(mode)] | O_CLOEXEC, 0600), file);
  if (!error && mode == Mode::kSpool) {
    unlinkat(at, name.c_str(), 0);
  }
  return error;
}

Error OpenFolder(const Path& path, Folder& folder) {
  const Path name = path.empty() ? "." : path;
  Handle fd = kNoHandle;
  if (const Error error = Opened(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), fd)) {
    return error;
  }
  folder = {fd, name};
  return {};
}

Error Close(Handle file) noexcept {
  return file == kNoHandle ? Error{} : Done(close(Fd(file)) == 0);
}

Error Read(Handle file, char* buffer, std::size_t size, std::optional<std::uint64_t> offset,
           std::size_t& count) {
  return Counted(offset ? pread(Fd(file), buffer, size, static_cast<off_t>(*offset))
                        : read(Fd(file), buffer, size),
                 count);
}

Error Write(Handle file, std::string_view bytes, std::size_t& count) {
  return Counted(write(Fd(file), bytes.data(), bytes.size()), count);
}

bool CanSeek(Handle file) {
  return lseek(Fd(file), 0, SEEK_CUR) >= 0;
}

Error Seek(Handle file, std::uint64_t offset) {
  return Done(lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) >= 0);
}

Error Seal(Handle file, const Folder& /*folder*/, const Path& /*name*/, const FileStatus* earlier) {
  const int fd = Fd(file);
  mode_t mode = 0;
  if (earlier != nullptr) {
    // Only root may give a file away; anyone else keeps the file as theirs.
    if (earlier->owner != geteuid() || earlier->group != getegid()) {
      if (fchown(fd, earlier->owner, earlier->group) != 0) {
        // not allowed: the file stays the writer's own
      }
    }
    mode = static_cast<mode_t>(earlier->attributes);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) {
    const Error error = Failed();
    close(fd);
    return error;
  }
  return Close(file);
}

Error Replace(const Folder& folder, const Path& from, const Path& to) {
  const int fd = Fd(folder.handle);
  return Done(renameat(fd, from.c_str(), fd, to.c_str()) == 0);
}

Error Remove(const Folder& folder, const Path& name) noexcept {
  return Done(unlinkat(Fd(folder.handle), name.c_str(), 0) == 0);
}

// A file system that cannot flush a folder (EINVAL) has nothing to flush.
Error FlushFolder(const Folder& folder) {
  return Done(fsync(Fd(folder.handle)) == 0 || errno == EINVAL);
}

void RememberTemporary(const Folder& folder, const Path& name) {
  for (TemporaryFile& file : gTemporaryFiles) {
    if (!file.alive.load()) {
      file.folder = Fd(folder.handle);
      std::memcpy(file.name, name.c_str(), std::min(name.native().size() + 1, sizeof file.name));
      file.name[sizeof file.name - 1] = '\0';
      file.alive.store(true);
      return;
    }
  }
  throw std::logic_error("more temporary files at once than the interrupt handler keeps");
}

void ForgetTemporary(const Folder& folder, const Path& name) noexcept {
  for (TemporaryFile& file : gTemporaryFiles) {
    if (file.alive.load() && file.folder == Fd(folder.handle) && name.native() == file.name) {
      file.alive.store(false);
    }
  }
}

void HoldInterruptions() noexcept {
  const sigset_t held = Interruptions();
  sigprocmask(SIG_BLOCK, &held, gHolds++ == 0 ? &gUnheld : nullptr);
}

void ReleaseInterruptions() noexcept {
  if (--gHolds == 0) {
    sigprocmask(SIG_SETMASK, &gUnheld, nullptr);
  }
}

}  // namespace os
}  // namespace quorvane::ledger
