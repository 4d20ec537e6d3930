// The file policy's calls on Windows: HANDLEs, whole paths in the form without the old limit of
// 260 characters, the console's interrupt handler.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ledger/files/file_io.h"
#include "ledger/files/os.h"
#include "wintext/text_encoding.h"

namespace quorvane::ledger {
namespace {

constexpr DWORD kLargestIo = DWORD{1} << 30;
constexpr DWORD kAttributesKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_OFFLINE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Every temporary file alive, for the console's interrupt handler, which runs on a thread of its
// own. Its lock also holds the handler back while outputs take their places.
struct {
  std::recursive_mutex lock;
  std::vector<std::wstring> paths;
} gTemporaryFiles;

BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  // Takes the lock for good, since the process ends next. Each file was opened with delete
  // sharing: it goes as soon as the process ends.
  gTemporaryFiles.lock.lock();
  for (const std::wstring& path : gTemporaryFiles.paths) {
    DeleteFileW(path.c_str());
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

os::Error Failed(DWORD error = GetLastError()) {
  return {error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? os::Errc::kExists
          : error == ERROR_FILE_NOT_FOUND                             ? os::Errc::kNotFound
                                                                      : os::Errc::kOther,
          error};
}

os::Error Done(BOOL succeeded) {
  return succeeded ? os::Error{} : Failed();
}

HANDLE HandleOf(os::Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

os::Error Opened(HANDLE opened, os::Handle& file) {
  if (opened == INVALID_HANDLE_VALUE) {
    return Failed();
  }
  file = reinterpret_cast<os::Handle>(opened);
  return {};
}

// The system's description of an error, in the user's language (none when it has none).
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text != nullptr ? std::wstring_view(text, length) : std::wstring_view());
  LocalFree(text);
  reason.erase(reason.find_last_not_of(L"\r\n .") + 1);
  return wintext::CodePageFromWide(CP_UTF8, reason);
}

bool IsDevicePath(std::wstring_view full) {
  return full.starts_with(L"\\\\.\\");  // \\.\NUL, \\.\pipe\name, \\.\COM1
}

std::wstring InFolder(const os::Folder& folder, const os::Path& name) {
  return folder.path.native() + name.native();
}

// The type, size, attributes and identity of an open file (a pipe or a console has none).
os::Error StatusOf(HANDLE file, os::FileStatus& status) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    status.type = os::FileType::kSpecial;
    return {};
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    return Failed();
  }
  status.type = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? os::FileType::kFolder
                    : os::FileType::kRegular;
  status.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  status.attributes = information.dwFileAttributes;
  status.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.id =
      os::FileId{information.dwVolumeSerialNumber,
                 (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  return {};
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(wintext::WideFromCodePage(CP_UTF8, utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return wintext::CodePageFromWide(CP_UTF8, path.native());
}

// A console whose Ctrl+C was turned off by the caller does not call the handler for it.
void RemoveTemporaryFilesOnInterrupt() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

namespace os {

FailureData Describe(const Error& error) {
  static constexpr struct {
    DWORD code;
    SystemReason reason;
  } kReasons[] = {
      {ERROR_DISK_FULL, SystemReason::kNoSpace},
      {ERROR_HANDLE_DISK_FULL, SystemReason::kNoSpace},
      {ERROR_ACCESS_DENIED, SystemReason::kDenied},
      {ERROR_WRITE_PROTECT, SystemReason::kReadOnlyDisk},
      {ERROR_FILE_READ_ONLY, SystemReason::kReadOnlyFile},
      {ERROR_PATH_NOT_FOUND, SystemReason::kMissingFolder},
      {ERROR_FILE_NOT_FOUND, SystemReason::kMissingFile},
      {ERROR_SHARING_VIOLATION, SystemReason::kInUse},
      {ERROR_LOCK_VIOLATION, SystemReason::kInUse},
  };
  FailureData data;
  if (error.kind == Errc::kIsAFolder) {  // said as such, without the system's words
    data.reason = SystemReason::kIsAFolder;
    return data;
  }
  DWORD code = error.code;
  if (code == 0) {  // found by the policy
    code = error.kind == Errc::kReadOnlyFile ? ERROR_FILE_READ_ONLY
           : error.kind == Errc::kCutShort   ? ERROR_HANDLE_EOF
                                             : ERROR_CANT_RESOLVE_FILENAME;
  }
  for (const auto& [known, reason] : kReasons) {
    if (code == known) {
      data.reason = reason;
    }
  }
  data.system = SystemText(code);
  data.systemCode = code;
  return data;
}

// Made whole (GetFullPathNameW), in the long form (\\?\C:\..., \\?\UNC\...); a device as it is.
Error FullPath(const Path& path, Path& full) {
  std::wstring whole;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  while (size > whole.size()) {
    whole.resize(size);
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
  }
  if (size == 0) {
    return Failed();
  }
  whole.resize(size);
  if (whole.starts_with(L"\\\\?\\") || IsDevicePath(whole)) {
    full = whole;
  } else if (whole.starts_with(L"\\\\")) {
    full = L"\\\\?\\UNC\\" + whole.substr(2);
  } else {
    full = L"\\\\?\\" + whole;
  }
  return {};
}

std::optional<Handle> OwnStream(const Path& /*path*/) {
  return std::nullopt;  // no name leads to the program's own streams
}

Handle Standard(Mode mode) noexcept {
  return reinterpret_cast<Handle>(
      GetStdHandle(mode == Mode::kRead ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE));
}

Error TemporaryFolder(Path& folder) {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(path)), path);
  if (length == 0 || length > MAX_PATH) {
    return Failed();
  }
  folder = std::wstring(path, length);
  return {};
}

std::uint32_t ProcessId() {
  return GetCurrentProcessId();
}

// The attributes, and the identity where the file can be opened to ask.
Error Status(const Folder& folder, const Path& name, FileStatus& status) {
  const std::wstring path = InFolder(folder, name);
  if (IsDevicePath(path)) {
    status.type = FileType::kSpecial;
    return {};
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return Failed();
  }
  const HANDLE file = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    StatusOf(file, status);
    CloseHandle(file);
  }
  status.type =
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::kFolder : FileType::kRegular;
  status.attributes = attributes;
  status.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return {};
}

Error Status(Handle file, FileStatus& status) {
  return StatusOf(HandleOf(file), status);
}

// Asked by opening it for deletion alone, which changes nothing; under Wine too the answer is
// a sharing violation. Any other failure is left to the steps that meet it.
bool HeldOpen(const Path& path) {
  const HANDLE file = CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(file);
  return false;
}

// The input is shared for deletion too, so that an output that is this very file is not taken
// for one another program holds open, but refused as the input itself.
Error Open(const Folder& folder, const Path& name, Mode mode, Handle& file) {
  static constexpr struct {
    DWORD access, share, disposition, flags;
  } kModes[] = {
      {GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0},
      {GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL},
      {GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE},
  };
  const auto& how = kModes[static_cast<int>(mode)];
  return Opened(CreateFileW(InFolder(folder, name).c_str(), how.access, how.share, nullptr,
                            how.disposition, how.flags, nullptr),
                file);
}

Error OpenFolder(const Path& path, Folder& folder) {
  folder = {kNoHandle, path.native().ends_with(L'\\') ? path.native() : path.native() + L'\\'};
  return {};
}

Error Close(Handle file) noexcept {
  return file == kNoHandle ? Error{} : Done(CloseHandle(HandleOf(file)));  // a folder has none
}

// A pipe whose writer has gone has simply ended; so has a file read past its end.
Error Read(Handle file, char* buffer, std::size_t size, std::optional<std::uint64_t> offset,
           std::size_t& count) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset.value_or(0));
  at.OffsetHigh = static_cast<DWORD>(offset.value_or(0) >> 32);
  DWORD read = 0;
  const BOOL succeeded =
      ReadFile(HandleOf(file), buffer, static_cast<DWORD>(std::min<std::size_t>(size, kLargestIo)),
               &read, offset ? &at : nullptr);
  count = read;
  const DWORD error = succeeded ? 0 : GetLastError();
  return succeeded || error == (offset ? ERROR_HANDLE_EOF : ERROR_BROKEN_PIPE) ? Error{}
                                                                               : Failed(error);
}

Error Write(Handle file, std::string_view bytes, std::size_t& count) {
  DWORD written = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestIo));
  const BOOL succeeded = WriteFile(HandleOf(file), bytes.data(), chunk, &written, nullptr);
  count = written;
  return Done(succeeded);
}

bool CanSeek(Handle file) {
  return GetFileType(HandleOf(file)) != FILE_TYPE_PIPE &&
         SetFilePointerEx(HandleOf(file), LARGE_INTEGER{}, nullptr, FILE_CURRENT);
}

Error Seek(Handle file, std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return Done(SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN));
}

// The attributes are given once the file is closed, by its name.
Error Seal(Handle file, const Folder& folder, const Path& name, const FileStatus* earlier) {
  const Error flushed = Done(FlushFileBuffers(HandleOf(file)));
  if (const Error closed = Close(file); flushed || closed) {
    return flushed ? flushed : closed;
  }
  // The earlier file's attributes (hidden, system, ...), all but the temporary one.
  const DWORD kept = earlier != nullptr ? earlier->attributes & kAttributesKept : 0;
  return Done(earlier == nullptr || SetFileAttributesW(InFolder(folder, name).c_str(),
                                                       kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL));
}

// Written through: the move has reached the disk, the folder with it, when it returns.
Error Replace(const Folder& folder, const Path& from, const Path& to) {
  const std::wstring target = InFolder(folder, to);
  if (MoveFileExW(InFolder(folder, from).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool readOnly =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return Failed(error == ERROR_ACCESS_DENIED && readOnly ? ERROR_FILE_READ_ONLY : error);
}

Error Remove(const Folder& folder, const Path& name) noexcept {
  return Done(DeleteFileW(InFolder(folder, name).c_str()));
}

Error FlushFolder(const Folder& /*folder*/) {
  return {};  // Replace wrote it through
}

void RememberTemporary(const Folder& folder, const Path& name) {
  const std::lock_guard held(gTemporaryFiles.lock);
  gTemporaryFiles.paths.push_back(InFolder(folder, name));
}

void ForgetTemporary(const Folder& folder, const Path& name) noexcept {
  const std::lock_guard held(gTemporaryFiles.lock);
  std::erase(gTemporaryFiles.paths, InFolder(folder, name));
}

void HoldInterruptions() noexcept {
  gTemporaryFiles.lock.lock();
}

void ReleaseInterruptions() noexcept {
  gTemporaryFiles.lock.unlock();
}

}  // namespace os
}  // namespace quorvane::ledger
