#pragma once

// The command's streams in a test: its console captured, and standard input and output taken
// from and given to files, as a shell's redirections would.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "ledger/cli/command.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvane::ledger {

class CapturedConsole final : public Console {
 public:
  void Write(std::string_view utf8) override { errors += utf8; }
  void Print(std::string_view utf8) override { printed += utf8; }
  bool IsInteractive() const override { return false; }
  std::string errors;
  std::string printed;
};

// A standard stream taken from or given to a file while the object lives: standard input
// read from it, or standard output appended to it as `>> file` opens it.
class RedirectedStream {
 public:
  enum Which { kInput, kOutput };

  RedirectedStream(Which which, const std::filesystem::path& path) : which_(which) {
#ifdef _WIN32
    const DWORD handle = which == kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE;
    saved_ = GetStdHandle(handle);
    file_ = CreateFileW(path.c_str(), which == kInput ? GENERIC_READ : FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        which == kInput ? OPEN_EXISTING : OPEN_ALWAYS, 0, nullptr);
    SetStdHandle(handle, file_);
#else
    std::fflush(stdout);
    const int stream = which == kInput ? STDIN_FILENO : STDOUT_FILENO;
    saved_ = dup(stream);
    const int file = which == kInput ? open(path.c_str(), O_RDONLY)
                                     : open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(file, stream);
    close(file);
#endif
  }
  RedirectedStream(const RedirectedStream&) = delete;
  RedirectedStream& operator=(const RedirectedStream&) = delete;
  ~RedirectedStream() {
#ifdef _WIN32
    SetStdHandle(which_ == kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE, saved_);
    CloseHandle(file_);
#else
    std::fflush(stdout);
    dup2(saved_, which_ == kInput ? STDIN_FILENO : STDOUT_FILENO);
    close(saved_);
#endif
  }

 private:
  Which which_;
#ifdef _WIN32
  HANDLE saved_;
  HANDLE file_;
#else
  int saved_;
#endif
};

}  // namespace quorvane::ledger
