#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/files/os.h"
#include "ledger/files/streams.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger {

// The path named by a UTF-8 text, and a path's UTF-8 text, for messages.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

class OutputFile;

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
  // A regular file opened by its name has a size and reads at any offset without moving Read's
  // position; standard input and pipes have neither.
  std::optional<std::uint64_t> Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override;

 private:
  friend class OutputFile;
  InputFile() = default;
  [[noreturn]] void Fail(Failure kind, const os::Error& error) const;

  os::Handle handle_ = os::kNoHandle;
  bool owned_ = false;
  std::string name_;  // for messages
  std::optional<std::uint64_t> size_;
  std::uint64_t position_ = 0;  // a file's: Read's own offset, which ReadAt leaves alone
};

// The ledger's output, by what its path names when it is opened:
// - a regular file, or nothing yet: everything goes to a temporary file in the same folder
//   (.quorvane-ledger.PID.N.tmp), which takes the file's place only when complete (Complete,
//   then Publish), with the earlier file's permissions. Destroyed before that, or when the
//   program is interrupted, the temporary file is removed and an earlier file stays as it was.
//   A symbolic link is followed: the file it ends at is replaced and the link stays. On Windows
//   an earlier file that could not be replaced is refused as the output is opened, before any
//   work is done: one that is read-only, or that another program holds open without sharing its
//   deletion (as a spreadsheet holds the workbook it shows);
// - anything else that exists (a device such as /dev/null or NUL, a FIFO, a pipe): written
//   directly, as any tool writes to it;
// - the program's own standard output ("-", /dev/stdout, /dev/fd/1): written as the caller
//   opened it, appending where it appends.
// Messages name the output as the user named it, never the temporary file.
class OutputFile final : public ByteSink {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  static OutputFile StandardOutput() noexcept;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;

  void Write(std::string_view bytes) override;
  bool CanSeek() const override;
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t offset) override;

  // Called before the first Write by a writer that seeks (a workbook's zip writer): an output
  // that cannot seek (a FIFO, standard output) is then written to an unnamed temporary file
  // first and copied to its destination by Complete, so that it still receives the whole file.
  void RequireRandomAccess() override;

  // True when the bytes go to their destination itself rather than to a temporary file that
  // takes its place (standard output, a device, a FIFO).
  bool WritesDirectly() const noexcept { return direct_; }
  // True once bytes have reached that destination: a run that fails now leaves it incomplete.
  bool HasWritten() const noexcept { return reachedDestination_; }
  // True when the output is the file `input` reads, by whatever name.
  bool Overwrites(const InputFile& input) const;
  // The output as the user named it ("标准输出" for standard output).
  const std::string& name() const noexcept { return name_; }

  // Committing is two steps, so that several outputs can appear together (CommitOutputs).
  // Complete: everything written reaches the disk and the file is closed, with the earlier
  // file's permissions (a spooled output is copied to its destination).
  void Complete();
  // Publish: the complete file takes the output's place, and the folder's change is flushed to
  // the disk. Returns a warning (kWarningFolderNotFlushed) when only that flush failed: the
  // output is in place then. Failures are thrown as LedgerError, naming the file as the user
  // named it.
  std::optional<LedgerError> Publish();

 private:
  OutputFile() = default;
  void Open(const std::filesystem::path& path);
  void OpenTemporaryBeside();
  [[noreturn]] void Fail(const os::Error& error) const;
  void Check(const os::Error& error) const;  // fails on an error
  void Discard() noexcept;

  os::Handle handle_ = os::kNoHandle;  // where Write goes: the temporary file, a spool, the output
  os::Handle destination_ = os::kNoHandle;  // a direct output while a spool stands in for it
  os::Folder folder_;                       // the replaced file's folder
  bool ownsDestination_ = false;            // false for standard output
  bool direct_ = false;
  bool seekable_ = false;
  bool spooled_ = false;
  bool reachedDestination_ = false;
  bool completed_ = false;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::string name_;
  std::filesystem::path target_;     // the regular file replaced (links followed)
  std::filesystem::path leaf_;       // its name in folder_
  std::filesystem::path temporary_;  // its temporary file; empty once it has been published
};

// Commits outputs as near to all-or-none as renames allow: every one is completed first, then
// they are published one after the other in the order given (the totals after the ledger), with
// interruptions held back until the last is in place. A failure before the publishing leaves
// every earlier output as it was. Returns the warnings of Publish.
std::vector<LedgerError> CommitOutputs(std::span<OutputFile* const> outputs);

// Sets the program's signals for its output files: an interruption (Ctrl+C, a console closing,
// a termination request, a closed output pipe) removes every temporary file before the program
// ends, unless the caller made the program ignore that signal (nohup, a script's background
// job); a file-size limit (ulimit -f) makes a write fail with a message instead of ending the
// program.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace quorvane::ledger
