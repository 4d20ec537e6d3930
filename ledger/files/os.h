#pragma once

// What the file policy (file_io.cpp) asks of the operating system: thin calls, defined once for
// POSIX (os_posix.cpp) and once for Windows (os_windows.cpp); the policy's tests link a fake
// that fails on purpose instead (tests/ledger/files/fake_os.cpp). A call returns how it failed
// rather than throwing: what a failure means for the run is the policy's business.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "ledger/text/failure.h"

namespace quorvane::ledger::os {

using Path = std::filesystem::path;
using Handle = std::intptr_t;            // a file descriptor, or a HANDLE
inline constexpr Handle kNoHandle = -1;  // INVALID_HANDLE_VALUE on Windows

// What the policy tells apart in a failure: all else is kOther, with the system's own code.
// The last four are found by the policy itself.
enum class Errc : std::uint8_t {
  kNone,
  kOther,
  kInterrupted,  // a signal came first: the call is made again
  kExists,       // a new file's name is taken
  kNotFound,     // no such file
  kIsAFolder,
  kTooManyLinks,
  kReadOnlyFile,  // a file that the system refuses to replace
  kCutShort,      // a file that ended before the bytes it was known to hold
};

struct Error {
  Errc kind = Errc::kNone;
  std::uint32_t code = 0;  // errno, or GetLastError's number
  explicit operator bool() const noexcept { return kind != Errc::kNone; }
};

enum class FileType : std::uint8_t { kRegular, kFolder, kLink, kSpecial /* device, FIFO, pipe */ };

struct FileId {  // the same file, whatever names lead to it
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileId&) const = default;
};

struct FileStatus {
  FileType type = FileType::kRegular;
  std::uint64_t size = 0;
  bool readOnly = false;         // the system refuses to replace it (Windows' attribute)
  std::uint32_t attributes = 0;  // POSIX: the permission bits; Windows: the attributes
  std::uint32_t owner = 0;       // POSIX: user and group
  std::uint32_t group = 0;
  std::optional<FileId> id{};  // none for a pipe or a console
  Path link{};                 // where a link leads
};

// Where files are made, renamed and removed by name: on POSIX an open descriptor, so that each
// step finds the same folder whatever becomes of its path; on Windows its path. Folder{} is
// the current folder, for names that are paths.
struct Folder {
  Handle handle = kNoHandle;
  Path path{};
};

// How a file is opened: an existing one for reading or writing, or a new one, made only if no
// file has its name (else Errc::kExists) and its owner's alone until Seal: one that takes an
// output's place when complete, or a spool that no name reaches, read back and gone when closed.
enum class Mode : std::uint8_t { kRead, kWrite, kCreate, kSpool };

// Why a call failed, as far as the user can act on it (no such file is kMissingFile), with the
// system's own words.
FailureData Describe(const Error& error);

// Names.
Error FullPath(const Path& path, Path& full);       // whole where the platform needs it (Windows)
std::optional<Handle> OwnStream(const Path& path);  // /dev/stdout, /dev/fd/1: the stream
Handle Standard(Mode mode) noexcept;                // standard input (kRead), or output
Error TemporaryFolder(Path& folder);
std::uint32_t ProcessId();

// What a file is, by name (a link at the end not followed) or open.
Error Status(const Folder& folder, const Path& name, FileStatus& status);
Error Status(Handle file, FileStatus& status);
// Whether another program holds it open so that it cannot be replaced (Windows: without
// sharing its deletion, as a spreadsheet holds the workbook it shows).
bool HeldOpen(const Path& path);

Error Open(const Folder& folder, const Path& name, Mode mode, Handle& file);
Error OpenFolder(const Path& path, Folder& folder);
Error Close(Handle file) noexcept;  // a file, or a folder's handle; none: nothing

// Part of what was asked, or an error; at an offset without moving the file's position; 0 at
// the end.
Error Read(Handle file, char* buffer, std::size_t size, std::optional<std::uint64_t> offset,
           std::size_t& count);
Error Write(Handle file, std::string_view bytes, std::size_t& count);
bool CanSeek(Handle file);
Error Seek(Handle file, std::uint64_t offset);

// Makes a new file whole on the disk with the permissions and owner (Windows: the attributes)
// of `earlier`, the file it replaces, or any new file's, and closes it, whatever happens.
Error Seal(Handle file, const Folder& folder, const Path& name, const FileStatus* earlier);
Error Replace(const Folder& folder, const Path& from, const Path& to);  // in one step
Error Remove(const Folder& folder, const Path& name) noexcept;
Error FlushFolder(const Folder& folder);  // its renames to the disk

// The temporary files that an interruption removes (what its handler does is safe where it
// runs: a signal handler on POSIX), and interruptions held back while outputs take their
// places (the holds nest).
void RememberTemporary(const Folder& folder, const Path& name);
void ForgetTemporary(const Folder& folder, const Path& name) noexcept;
void HoldInterruptions() noexcept;
void ReleaseInterruptions() noexcept;

}  // namespace quorvane::ledger::os
