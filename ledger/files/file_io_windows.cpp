#include <windows.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "ledger/files/file_io.h"
#include "wintext/text_encoding.h"

namespace quorvane::ledger {
namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
constexpr DWORD kLargestIo = DWORD{1} << 30;
constexpr DWORD kAttributesKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_OFFLINE;

// Every temporary file alive, for the console's interrupt handler, which runs on a thread of its
// own. Its lock also holds the handler back while several outputs take their places.
class TemporaryFiles {
 public:
  TemporaryFiles() { InitializeCriticalSection(&lock_); }
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }

  void Remember(const std::wstring& path) {
    Lock();
    try {
      paths_.push_back(path);
    } catch (...) {
      Unlock();
      throw;
    }
    Unlock();
  }
  void Forget(const std::wstring& path) noexcept {
    Lock();
    std::erase(paths_, path);
    Unlock();
  }
  // The handler's part: takes the lock for good, since the process ends next.
  void DeleteAllAndKeepLocked() noexcept {
    Lock();
    for (const std::wstring& path : paths_) {
      // Opened with delete sharing: the file goes as soon as the process ends.
      DeleteFileW(path.c_str());
    }
  }

 private:
  CRITICAL_SECTION lock_;
  std::vector<std::wstring> paths_;
};

TemporaryFiles gTemporaryFiles;

class TemporaryFilesLocked {
 public:
  TemporaryFilesLocked() { gTemporaryFiles.Lock(); }
  TemporaryFilesLocked(const TemporaryFilesLocked&) = delete;
  TemporaryFilesLocked& operator=(const TemporaryFilesLocked&) = delete;
  ~TemporaryFilesLocked() { gTemporaryFiles.Unlock(); }
};

std::string Utf8FromWide(std::wstring_view wide) {
  return wintext::CodePageFromWide(CP_UTF8, wide);
}

enum class Subject { kInput, kOutput };

// The system's description of an error, in the user's language.
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text != nullptr ? std::wstring_view(text, length) : std::wstring_view());
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  return reason.empty() ? "错误 " + std::to_string(error) : Utf8FromWide(reason);
}

// Why the system said no, as far as the user can act on it, with the system's own words.
FailureData Reason(DWORD error, Subject subject) {
  FailureData data;
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      data.reason = SystemReason::kNoSpace;
      break;
    case ERROR_ACCESS_DENIED:
      data.reason = SystemReason::kDenied;
      break;
    case ERROR_WRITE_PROTECT:
      data.reason = SystemReason::kReadOnlyDisk;
      break;
    case ERROR_FILE_READ_ONLY:
      data.reason = SystemReason::kReadOnlyFile;
      break;
    case ERROR_PATH_NOT_FOUND:
      data.reason = SystemReason::kMissingFolder;
      break;
    case ERROR_FILE_NOT_FOUND:
      // A file to be written need not exist: what is missing is a folder on its way.
      data.reason =
          subject == Subject::kOutput ? SystemReason::kMissingFolder : SystemReason::kMissingFile;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      data.reason = SystemReason::kInUse;
      break;
    default:
      break;
  }
  data.system = SystemText(error);
  return data;
}

[[noreturn]] void FailOutput(const std::string& name, Failure kind) {
  throw LedgerError(kind, {.file = name});
}

[[noreturn]] void FailOutput(const std::string& name, DWORD error) {
  FailureData data = Reason(error, Subject::kOutput);
  data.file = name;
  throw LedgerError(Failure::kOutputUnwritable, std::move(data));
}

[[noreturn]] void FailInput(Failure kind, const std::string& name, DWORD error) {
  FailureData data = Reason(error, Subject::kInput);
  data.file = name;
  throw LedgerError(kind, std::move(data));
}

HANDLE HandleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t ToHandle(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

constexpr std::intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE

BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  // Runs on a thread of its own while the run goes on; waits while outputs take their places.
  gTemporaryFiles.DeleteAllAndKeepLocked();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The path made whole (GetFullPathNameW), or throws with `fail`.
template <typename Fail>
std::wstring FullPath(const std::filesystem::path& path, Fail fail) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    fail(GetLastError());
  }
  std::wstring full;
  while (size > full.size()) {
    full.resize(size);
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) {
      fail(GetLastError());
    }
  }
  full.resize(size);
  return full;
}

bool IsDevicePath(std::wstring_view full) {
  return full.starts_with(L"\\\\.\\");  // \\.\NUL, \\.\pipe\name, \\.\COM1
}

// A whole path in the form that lifts the old limit of 260 characters.
std::wstring LongPath(const std::wstring& full) {
  if (full.starts_with(L"\\\\?\\") || IsDevicePath(full)) {
    return full;
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// An unnamed file in the temporary folder, gone when closed.
HANDLE OpenSpool(const std::string& name) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(folder)), folder);
  if (length == 0 || length > MAX_PATH) {
    FailOutput(name, GetLastError());
  }
  for (int attempt = 0;; ++attempt) {
    const std::wstring path = std::wstring(folder, length) + L".quorvane-ledger." +
                              std::to_wstring(GetCurrentProcessId()) + L".spool." +
                              std::to_wstring(attempt) + L".tmp";
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return file;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      FailureData data = Reason(error, Subject::kOutput);
      data.file = name;
      data.text = Utf8FromWide(std::wstring_view(folder, length));
      throw LedgerError(Failure::kTemporaryUnwritable, std::move(data));
    }
  }
}

// Writes all of `bytes`; returns 0, or the error that stopped it. `written` counts the bytes
// that went out either way.
DWORD WriteAll(HANDLE file, std::string_view bytes, std::uint64_t& written) {
  while (!bytes.empty()) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestIo));
    if (!WriteFile(file, bytes.data(), chunk, &count, nullptr)) {
      return GetLastError();
    }
    bytes.remove_prefix(count);
    written += count;
  }
  return 0;
}

// Reads at an offset of a file without using (or moving) its own position. Returns 0 at the end.
DWORD ReadAtOffset(HANDLE file, std::uint64_t offset, char* buffer, std::size_t size,
                   DWORD& error) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  error = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(std::min<std::size_t>(size, kLargestIo)), &count,
                &at)) {
    error = GetLastError() == ERROR_HANDLE_EOF ? 0 : GetLastError();
    return 0;
  }
  return count;
}

// Whether another program holds the file open without sharing its deletion, as a spreadsheet
// holds an open workbook (reading and writing, sharing reading only): MoveFileEx cannot replace
// it then. Asked by opening it for deletion alone, which changes nothing; under Wine too the
// answer is a sharing violation. Any other failure is left to the steps that meet it.
bool HeldOpenWithoutDeleteSharing(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(file);
  return false;
}

std::optional<BY_HANDLE_FILE_INFORMATION> Identity(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    return std::nullopt;  // a pipe or a console
  }
  return information;
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(wintext::WideFromCodePage(CP_UTF8, utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8FromWide(path.native());
}

InputFile::InputFile(const std::filesystem::path& path) : owned_(true), name_(Utf8FromPath(path)) {
  const auto fail = [this](DWORD error) { FailInput(Failure::kInputUnopenable, name_, error); };
  // Shared for deletion too, so that an output that is this very file is not taken for one
  // another program holds open (OutputFile), but refused as the input itself (Overwrites).
  const HANDLE file = CreateFileW(LongPath(FullPath(path, fail)).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fail(GetLastError());
  }
  handle_ = ToHandle(file);
  LARGE_INTEGER size{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
}

InputFile InputFile::StandardInput() noexcept {
  InputFile input;
  input.handle_ = ToHandle(GetStdHandle(STD_INPUT_HANDLE));
  input.name_ = "标准输入";
  return input;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      owned_(std::exchange(other.owned_, false)),
      name_(std::move(other.name_)),
      size_(other.size_),
      position_(other.position_) {}

InputFile::~InputFile() {
  if (owned_) {
    CloseHandle(HandleOf(handle_));
  }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  if (size_) {
    // A file read by offsets, so that ReadAt does not move where Read goes on.
    DWORD error = 0;
    const DWORD count = ReadAtOffset(HandleOf(handle_), position_, buffer, size, error);
    if (error != 0) {
      FailInput(Failure::kInputUnreadable, name_, error);
    }
    position_ += count;
    return count;
  }
  DWORD count = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, kLargestIo));
  if (!ReadFile(HandleOf(handle_), buffer, wanted, &count, nullptr)) {
    // A pipe whose writer has gone has simply ended.
    if (GetLastError() == ERROR_BROKEN_PIPE) {
      return 0;
    }
    FailInput(Failure::kInputUnreadable, name_, GetLastError());
  }
  return count;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  if (!size_) {
    return ByteSource::ReadAt(offset, buffer, size);
  }
  std::size_t done = 0;
  while (done < size) {
    DWORD error = 0;
    const DWORD count =
        ReadAtOffset(HandleOf(handle_), offset + done, buffer + done, size - done, error);
    if (error != 0) {
      FailInput(Failure::kInputUnreadable, name_, error);
    }
    if (count == 0) {
      break;
    }
    done += count;
  }
  return done;
}

OutputFile::OutputFile(const std::filesystem::path& path) : name_(Utf8FromPath(path)) {
  const std::wstring full = FullPath(path, [this](DWORD error) { FailOutput(name_, error); });
  if (IsDevicePath(full)) {
    // NUL, a named pipe, a port: written as it is.
    const HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      FailOutput(name_, GetLastError());
    }
    handle_ = destination_ = ToHandle(file);
    ownsDestination_ = true;
    direct_ = true;
    seekable_ = GetFileType(file) != FILE_TYPE_PIPE &&
                SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_CURRENT);
    return;
  }
  target_ = LongPath(full);
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      FailOutput(name_, GetLastError());
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    FailOutput(name_, Failure::kOutputIsAFolder);
  } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // MoveFileEx would refuse it at the end; said before any work is done.
    FailOutput(name_, ERROR_FILE_READ_ONLY);
  } else if (HeldOpenWithoutDeleteSharing(target_.native())) {
    // Likewise: most often last month's result, still open in a spreadsheet.
    FailOutput(name_, Failure::kOutputHeldOpen);
  }
  OpenTemporaryBeside();
}

void OutputFile::OpenTemporaryBeside() {
  // In the output's folder, so that the rename stays on one volume. A short name, so that an
  // output whose own name is near the limit of 255 characters still gets one.
  const std::wstring& target = target_.native();
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
  for (int attempt = 0;; ++attempt) {
    const std::wstring temporary = folder + L".quorvane-ledger." +
                                   std::to_wstring(GetCurrentProcessId()) + L"." +
                                   std::to_wstring(attempt) + L".tmp";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      try {
        gTemporaryFiles.Remember(temporary);
      } catch (...) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        throw;
      }
      handle_ = ToHandle(file);
      temporary_ = temporary;
      seekable_ = true;
      return;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      FailOutput(name_, error);
    }
  }
}

OutputFile OutputFile::StandardOutput() noexcept {
  OutputFile output;
  output.handle_ = output.destination_ = ToHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  output.direct_ = true;
  output.name_ = "标准输出";
  return output;
}

void OutputFile::Write(std::string_view bytes) {
  std::uint64_t written = 0;
  const DWORD error = WriteAll(HandleOf(handle_), bytes, written);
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
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(HandleOf(handle_), to, nullptr, FILE_BEGIN)) {
    FailOutput(name_, GetLastError());
  }
  position_ = offset;
}

void OutputFile::RequireRandomAccess() {
  if (size_ > 0) {
    throw std::logic_error("RequireRandomAccess after the output was written");
  }
  if (!seekable_) {
    handle_ = ToHandle(OpenSpool(name_));
    spooled_ = true;
    seekable_ = true;
  }
}

bool OutputFile::Overwrites(const InputFile& input) const {
  if (GetFileType(HandleOf(input.handle_)) != FILE_TYPE_DISK) {
    return false;  // a console or a pipe may well be both
  }
  const std::optional<BY_HANDLE_FILE_INFORMATION> read = Identity(HandleOf(input.handle_));
  std::optional<BY_HANDLE_FILE_INFORMATION> written;
  if (direct_) {
    written = Identity(HandleOf(destination_));
  } else {
    const HANDLE file =
        CreateFileW(target_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      written = Identity(file);
      CloseHandle(file);
    }
  }
  return read && written && read->dwVolumeSerialNumber == written->dwVolumeSerialNumber &&
         read->nFileIndexHigh == written->nFileIndexHigh &&
         read->nFileIndexLow == written->nFileIndexLow;
}

void OutputFile::Complete() {
  if (completed_) {
    return;
  }
  if (!direct_) {
    const HANDLE file = HandleOf(std::exchange(handle_, kNoHandle));
    const bool flushed = FlushFileBuffers(file) != 0;
    const DWORD flushError = GetLastError();
    if (!CloseHandle(file) || !flushed) {
      FailOutput(name_, flushed ? GetLastError() : flushError);
    }
    // The earlier file's attributes (hidden, system, ...), all but the temporary one.
    const DWORD earlier = GetFileAttributesW(target_.c_str());
    if (earlier != INVALID_FILE_ATTRIBUTES) {
      if ((earlier & FILE_ATTRIBUTE_READONLY) != 0) {
        FailOutput(name_, ERROR_FILE_READ_ONLY);  // made read-only during the run
      }
      const DWORD kept = earlier & kAttributesKept;
      if (!SetFileAttributesW(temporary_.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) {
        FailOutput(name_, GetLastError());
      }
    }
  } else if (spooled_) {
    const HANDLE spool = HandleOf(std::exchange(handle_, destination_));
    spooled_ = false;
    std::string chunk(kCopyChunk, '\0');
    DWORD error = 0;
    for (std::uint64_t offset = 0; error == 0 && offset < size_;) {
      const DWORD count = ReadAtOffset(spool, offset, chunk.data(), chunk.size(), error);
      if (error != 0 || count == 0) {
        error = error != 0 ? error : ERROR_HANDLE_EOF;
        break;
      }
      std::uint64_t written = 0;
      error = WriteAll(HandleOf(destination_), std::string_view(chunk.data(), count), written);
      reachedDestination_ = reachedDestination_ || written > 0;
      offset += count;
    }
    CloseHandle(spool);
    if (error != 0) {
      FailOutput(name_, error);
    }
  }
  if (direct_ && ownsDestination_) {
    ownsDestination_ = false;
    handle_ = kNoHandle;
    if (!CloseHandle(HandleOf(std::exchange(destination_, kNoHandle)))) {
      FailOutput(name_, GetLastError());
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
  const TemporaryFilesLocked locked;
  // Written through: the move has reached the disk when it returns, the folder with it.
  if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      error = ERROR_FILE_READ_ONLY;
    }
    FailOutput(name_, error);
  }
  gTemporaryFiles.Forget(temporary_.native());
  temporary_.clear();
  reachedDestination_ = true;
  return std::nullopt;
}

void OutputFile::Discard() noexcept {
  if ((spooled_ || !direct_) && handle_ != kNoHandle) {
    CloseHandle(HandleOf(handle_));
  }
  handle_ = kNoHandle;
  if (ownsDestination_ && destination_ != kNoHandle) {
    CloseHandle(HandleOf(destination_));
  }
  destination_ = kNoHandle;
  ownsDestination_ = false;
  spooled_ = false;
  if (!temporary_.empty()) {
    DeleteFileW(temporary_.c_str());
    gTemporaryFiles.Forget(temporary_.native());
    temporary_.clear();
  }
}

std::vector<LedgerError> CommitOutputs(std::span<OutputFile* const> outputs) {
  for (OutputFile* output : outputs) {
    output->Complete();
  }
  // The console's handler now waits until every output is in place (or a move has failed).
  const TemporaryFilesLocked locked;
  std::vector<LedgerError> warnings;
  for (OutputFile* output : outputs) {
    if (std::optional<LedgerError> warning = output->Publish()) {
      warnings.push_back(std::move(*warning));
    }
  }
  return warnings;
}

void RemoveTemporaryFilesOnInterrupt() {
  // A console whose Ctrl+C was turned off by the caller does not call the handler for it.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace quorvane::ledger
