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
          // A writer may have come, and even gone, before the wait for one begins: what it
          // wrote is in the pipe all the same.
          if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED ||
              GetLastError() == ERROR_NO_DATA) {
            char buffer[65536];
            DWORD count = 0;
            while (::ReadFile(pipe_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
              bytes_.append(buffer, count);
            }
          }
        }) {}
#else
  // Both ends are opened here, so that the reader holds this FIFO whatever becomes of its path,
  // and sees the end only after Join has let go of its own writing end.
  explicit PipeReader(std::filesystem::path path)
      : path_(std::move(path)),
        read_(mkfifo(path_.c_str(), 0600) == 0 ? open(path_.c_str(), O_RDONLY | O_NONBLOCK) : -1),
        keeper_(read_ >= 0 ? open(path_.c_str(), O_WRONLY) : -1),
        thread_([this] {
          fcntl(read_, F_SETFL, 0);
          char buffer[65536];
          for (ssize_t count; read_ >= 0 && (count = read(read_, buffer, sizeof buffer)) > 0;) {
            bytes_.append(buffer, static_cast<std::size_t>(count));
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

  // Everything written, once the writer has closed the pipe (call after the writer is done).
  const std::string& Join() {
    if (thread_.joinable()) {
#ifdef _WIN32
      // A writer of our own lets a reader that still waits for one go on to the end.
      const HANDLE late =
          CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (late != INVALID_HANDLE_VALUE) {
        CloseHandle(late);
      }
      thread_.join();
      CloseHandle(pipe_);
#else
      if (keeper_ >= 0) {
        close(keeper_);
      }
      thread_.join();
      if (read_ >= 0) {
        close(read_);
      }
#endif
    }
    return bytes_;
  }

 private:
  std::filesystem::path path_;
#ifdef _WIN32
  HANDLE pipe_;
#else
  int read_;
  int keeper_;
#endif
  std::string bytes_;
  std::thread thread_;
};

}  // namespace quorvane::testing
