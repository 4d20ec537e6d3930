#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include "ledger/files/file_io.h"
#include "ledger/windows/utf16.h"

namespace quorvane::ledger {
namespace {

// The temporary file being written, for the console's interrupt handler.
wchar_t gTemporaryPath[MAX_PATH * 8];
std::atomic<bool> gHasTemporary{false};

// The system's description of the last error, in the user's language.
std::string Reason() {
  const DWORD error = GetLastError();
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

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path) {
  throw FileError(std::string(what) + "“" + Utf8FromPath(path) + "”：" + Reason());
}

HANDLE HandleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  // Runs on a thread of its own while the run goes on: the file is opened with delete sharing,
  // so it goes as soon as the process ends.
  if (gHasTemporary.load()) {
    DeleteFileW(gTemporaryPath);
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8FromWide(path.native());
}

InputFile::InputFile(const std::filesystem::path& path) : owned_(true) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail("无法打开输入文件", path);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
}

InputFile InputFile::StandardInput() noexcept {
  InputFile input;
  input.handle_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
  return input;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      owned_(std::exchange(other.owned_, false)),
      size_(other.size_) {}

InputFile::~InputFile() {
  if (owned_) {
    CloseHandle(HandleOf(handle_));
  }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  DWORD count = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!ReadFile(HandleOf(handle_), buffer, wanted, &count, nullptr)) {
    // A pipe whose writer has gone has simply ended.
    if (GetLastError() == ERROR_BROKEN_PIPE) {
      return 0;
    }
    throw FileError("读取输入时出错：" + Reason());
  }
  return count;
}

OutputFile::OutputFile(const std::filesystem::path& path) : owned_(true), path_(path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    folder = L".";
  }
  for (int attempt = 0;; ++attempt) {
    temporary_ =
        folder / (L"~" + path.filename().native() + L"." + std::to_wstring(GetCurrentProcessId()) +
                  L"." + std::to_wstring(attempt) + L".tmp");
    const HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      break;
    }
    if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
      Fail("无法在输出文件夹中写文件", temporary_);
    }
  }
  const std::wstring& temporary = temporary_.native();
  if (temporary.size() < std::size(gTemporaryPath)) {
    temporary.copy(gTemporaryPath, temporary.size());
    gTemporaryPath[temporary.size()] = L'\0';
    gHasTemporary.store(true);
  }
}

OutputFile OutputFile::StandardOutput() noexcept {
  OutputFile output;
  output.handle_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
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
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(HandleOf(handle_), bytes.data(), chunk, &written, nullptr)) {
      throw FileError("写输出时出错：" + Reason());
    }
    bytes.remove_prefix(written);
  }
}

void OutputFile::Commit() {
  if (!owned_) {
    return;
  }
  if (!FlushFileBuffers(HandleOf(handle_))) {
    throw FileError("写输出时出错：" + Reason());
  }
  CloseHandle(HandleOf(std::exchange(handle_, -1)));
  if (!MoveFileExW(temporary_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Fail("无法写出", path_);
  }
  gHasTemporary.store(false);
  owned_ = false;
}

void OutputFile::Discard() noexcept {
  if (!owned_) {
    return;
  }
  if (handle_ != -1) {
    CloseHandle(HandleOf(handle_));
    handle_ = -1;
  }
  DeleteFileW(temporary_.c_str());
  gHasTemporary.store(false);
  owned_ = false;
}

bool InputFile::IsSameFileAs(const std::filesystem::path& path) const {
  BY_HANDLE_FILE_INFORMATION input{};
  if (!GetFileInformationByHandle(HandleOf(handle_), &input)) {
    return false;  // a pipe or a console
  }
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION other{};
  const bool known = GetFileInformationByHandle(file, &other) != 0;
  CloseHandle(file);
  return known && input.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         input.nFileIndexHigh == other.nFileIndexHigh && input.nFileIndexLow == other.nFileIndexLow;
}

void RemoveTemporaryFileOnInterrupt() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace quorvane::ledger
