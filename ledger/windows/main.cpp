// quorvane-ledger on Windows: the arguments as UTF-16 (wmain), so that a ledger dragged onto
// the program from a folder with a Chinese name arrives intact; text to a real console through
// WriteConsoleW and as UTF-8 when redirected; and, when the program has a console window of its
// own (started from Explorer), a pause before that window closes so that the summary can be read.
#include <windows.h>

#include <string>
#include <vector>

#include "ledger/command.h"
#include "ledger/files/file_io.h"
#include "ledger/windows/utf16.h"

namespace {

using quorvane::ledger::Utf8FromWide;
using quorvane::ledger::WideFromUtf8;

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

class StandardStreams final : public quorvane::ledger::Console {
 public:
  void Write(std::string_view utf8) override { WriteTo(error_, errorIsConsole_, utf8); }
  void Print(std::string_view utf8) override { WriteTo(output_, outputIsConsole_, utf8); }
  bool IsInteractive() const override { return errorIsConsole_; }

 private:
  static void WriteTo(HANDLE handle, bool isConsole, std::string_view utf8) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      return;
    }
    DWORD written = 0;
    if (isConsole) {
      const std::wstring wide = WideFromUtf8(utf8);
      WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
  }

  HANDLE error_ = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  bool errorIsConsole_ = IsConsole(error_);
  bool outputIsConsole_ = IsConsole(output_);
};

// True when this process is the only one attached to its console: Explorer started it (a
// double-click, or a file dropped on it), and its window closes as soon as it ends.
bool HasAConsoleOfItsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))) == 1 &&
         IsConsole(GetStdHandle(STD_INPUT_HANDLE));
}

void WaitForAKey(quorvane::ledger::Console& console) {
  console.Write("\n按任意键关闭");
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      break;
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  quorvane::ledger::RemoveTemporaryFileOnInterrupt();
  StandardStreams console;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(Utf8FromWide(argv[i]));
  }
  const bool ownConsole = HasAConsoleOfItsOwn();
  int exitCode = quorvane::ledger::kNothingWritten;
  if (arguments.empty() && ownConsole) {
    // Double-clicked: say how it is used.
    console.Print(quorvane::ledger::UsageText());
  } else {
    exitCode = quorvane::ledger::RunLedgerCommand(arguments, console);
  }
  if (ownConsole) {
    WaitForAKey(console);
  }
  return exitCode;
}
