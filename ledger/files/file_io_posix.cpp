#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ledger/files/file_io.h"

namespace quorvane::ledger {
namespace {

// The temporary file being written, for the signal handler; empty when there is none.
char gTemporaryPath[4096];
std::atomic<bool> gHasTemporary{false};

std::string Reason() {
  return std::strerror(errno);
}

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path) {
  throw FileError(std::string(what) + "“" + Utf8FromPath(path) + "”：" + Reason());
}

void OnInterrupt(int signal) {
  if (gHasTemporary.load()) {
    unlink(gTemporaryPath);
  }
  // Ends with the signal's own status, as if it had not been caught.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

int FdOf(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

InputFile::InputFile(const std::filesystem::path& path) : owned_(true) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail("无法打开输入文件", path);
  }
  handle_ = fd;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    handle_ = -1;
    errno = EISDIR;
    Fail("无法打开输入文件", path);
  }
  if (S_ISREG(status.st_mode)) {
    size_ = static_cast<std::uint64_t>(status.st_size);
  }
}

InputFile InputFile::StandardInput() noexcept {
  InputFile input;
  input.handle_ = STDIN_FILENO;
  return input;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      owned_(std::exchange(other.owned_, false)),
      size_(other.size_) {}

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
      throw FileError("读取输入时出错：" + Reason());
    }
  }
}

OutputFile::OutputFile(const std::filesystem::path& path) : owned_(true), path_(path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  // A name of its own in the output's folder, so that the rename stays on one file system.
  for (int attempt = 0;; ++attempt) {
    // A short name, so that an output whose own name is near the limit still gets one.
    temporary_ = folder / (".quorvane-ledger." + std::to_string(getpid()) + "." +
                           std::to_string(attempt) + ".tmp");
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      handle_ = fd;
      break;
    }
    if (errno != EEXIST || attempt == 100) {
      Fail("无法在输出文件夹中写文件", temporary_);
    }
  }
  const std::string temporary = temporary_.string();
  if (temporary.size() < sizeof gTemporaryPath) {
    std::memcpy(gTemporaryPath, temporary.c_str(), temporary.size() + 1);
    gHasTemporary.store(true);
  }
}

OutputFile OutputFile::StandardOutput() noexcept {
  OutputFile output;
  output.handle_ = STDOUT_FILENO;
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      owned_(std::exchange(other.owned_, false)),
      path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)) {}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(FdOf(handle_), bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError("写输出时出错：" + Reason());
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void OutputFile::Commit() {
  if (!owned_) {
    return;
  }
  if (fsync(FdOf(handle_)) != 0 || close(FdOf(std::exchange(handle_, -1))) != 0) {
    throw FileError("写输出时出错：" + Reason());
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    Fail("无法写出", path_);
  }
  gHasTemporary.store(false);
  owned_ = false;
  // The rename itself reaches the disk with the folder.
  std::filesystem::path folder = path_.parent_path();
  const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

void OutputFile::Discard() noexcept {
  if (!owned_) {
    return;
  }
  if (handle_ >= 0) {
    close(FdOf(handle_));
    handle_ = -1;
  }
  unlink(temporary_.c_str());
  gHasTemporary.store(false);
  owned_ = false;
}

bool InputFile::IsSameFileAs(const std::filesystem::path& path) const {
  struct stat input {};
  struct stat other {};
  return fstat(FdOf(handle_), &input) == 0 && stat(path.c_str(), &other) == 0 &&
         input.st_dev == other.st_dev && input.st_ino == other.st_ino;
}

void RemoveTemporaryFileOnInterrupt() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace quorvane::ledger
