#pragma once

#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane::testing {

// A pipe that another program would read an output from: a FIFO at `path` (POSIX), or a named
// pipe \\.\pipe\NAME (Windows), read to its end on a thread of its own.
class PipeReader {
 public:
#ifdef _WIN32
  explicit PipeReader(const std::wstring& name)
      : path_(L"\\\\.\\pipe\\" + name),
        pipe_(CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                               65536, 0, nullptr)),
        thread_([this] {
          if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            char buffer[65536];
            DWORD count = 0;
            while (::ReadFile(pipe_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
              bytes_.append(buffer, count);
            }
          }
        }) {}
#else
  explicit PipeReader(std::filesystem::path path)
      : path_(std::move(path)), made_(mkfifo(path_.c_str(), 0600) == 0), thread_([this] {
          const int fd = made_ ? open(path_.c_str(), O_RDONLY) : -1;
          char buffer[65536];
          for (ssize_t count; fd >= 0 && (count = read(fd, buffer, sizeof buffer)) > 0;) {
            bytes_.append(buffer, static_cast<std::size_t>(count));
          }
          if (fd >= 0) {
            close(fd);
          }
        }) {}
#endif
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() {
    Join();
  }

  const std::filesystem::path& path() const {
    return path_;
  }

  // Everything written, once the writer has closed the pipe; empty when no writer came.
  const std::string& Join() {
    if (thread_.joinable()) {
      // A writer of our own lets a reader that still waits for one go on to the end.
#ifdef _WIN32
      const HANDLE late =
          CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (late != INVALID_HANDLE_VALUE) {
        CloseHandle(late);
      }
      thread_.join();
      CloseHandle(pipe_);
#else
      const int late = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (late >= 0) {
        close(late);
      }
      thread_.join();
#endif
    }
    return bytes_;
  }

 private:
  std::filesystem::path path_;
#ifdef _WIN32
  HANDLE pipe_;
#else
  bool made_;
#endif
  std::string bytes_;
  std::thread thread_;
};

}  // namespace quorvane::testing
