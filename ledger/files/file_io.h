#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger/files/streams.h"

namespace quorvane::ledger {

// A file that cannot be opened, read, written or replaced; the message is UTF-8, for the user.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The path named by a UTF-8 text, and a path's UTF-8 text, for messages.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The ledger's input: a file, or standard input.
class InputFile final : public ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path);
  static InputFile StandardInput() noexcept;
  InputFile(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  std::size_t Read(char* buffer, std::size_t size) override;
  // The file's size when it is a regular file, for the share read so far.
  std::optional<std::uint64_t> size() const noexcept { return size_; }
  // True when the path names the file being read, by whatever name (standard input included).
  bool IsSameFileAs(const std::filesystem::path& path) const;

 private:
  InputFile() = default;
  std::intptr_t handle_ = -1;
  bool owned_ = false;
  std::optional<std::uint64_t> size_;
};

// The ledger's output. A file appears at its path only through Commit: until then everything
// goes to a temporary file in the same folder, which Commit flushes to the disk and renames
// over the path in one step. Destroyed without Commit, or when the program is interrupted, the
// temporary file is removed and an earlier file at the path stays as it was. Standard output
// is written as it goes.
class OutputFile final : public ByteSink {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  static OutputFile StandardOutput() noexcept;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;

  void Write(std::string_view bytes) override;
  void Commit();

 private:
  OutputFile() = default;
  void Discard() noexcept;

  std::intptr_t handle_ = -1;
  bool owned_ = false;
  std::filesystem::path path_;
  std::filesystem::path temporary_;
};

// Makes an interruption (Ctrl+C, a console closing, a termination request) remove the
// temporary file of the OutputFile being written before the program ends.
void RemoveTemporaryFileOnInterrupt();

}  // namespace quorvane::ledger
