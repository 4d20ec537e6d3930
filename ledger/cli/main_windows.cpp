// quorvane-ledger on Windows: the arguments as UTF-16 (wmain), so that a ledger dragged onto
// the program from a folder with a Chinese name arrives intact; text to a real console through
// WriteConsoleW and as UTF-8 when redirected; and, when the program has a console window of its
// own (started from Explorer), a pause before that window closes so that the summary can be read.
#include <windows.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ledger/cli/command.h"
#include "ledger/files/file_io.h"
#include "ledger/run/messages.h"
#include "wintext/text_encoding.h"

namespace {

constexpr DWORD kLargestWrite = DWORD{1} << 30;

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
  // A message that cannot be written is given up: it never ends the run.
  static void WriteTo(HANDLE handle, bool isConsole, std::string_view utf8) noexcept {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      return;
    }
    if (isConsole) {
      try {
        const std::wstring wide = quorvane::wintext::WideFromCodePage(CP_UTF8, utf8);
        for (std::wstring_view rest = wide; !rest.empty();) {
          DWORD written = 0;
          const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), kLargestWrite));
          if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) {
            return;
          }
          rest.remove_prefix(written);
        }
        return;
      } catch (const std::exception&) {
        // Not converted (memory exhausted): the UTF-8 bytes themselves rather than nothing.
      }
    }
    for (std::string_view rest = utf8; !rest.empty();) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), kLargestWrite));
      if (!WriteFile(handle, rest.data(), chunk, &written, nullptr) || written == 0) {
        return;
      }
      rest.remove_prefix(written);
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
  console.Write(quorvane::ledger::PressAnyKeyText());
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

// The arguments in UTF-8, or nothing (and a message) when one cannot be converted: a command run
// on part of its arguments could write where the user did not mean.
std::optional<std::vector<std::string>> Arguments(int argc, wchar_t** argv,
                                                  quorvane::ledger::Console& console) {
  try {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
      arguments.push_back(quorvane::wintext::CodePageFromWide(CP_UTF8, argv[i]));
    }
    return arguments;
  } catch (const std::exception& error) {
    console.Write(quorvane::ledger::RefusalLine(quorvane::ledger::Failure::kArgumentsUnreadable,
                                                {.text = error.what()}));
    return std::nullopt;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  quorvane::ledger::RemoveTemporaryFilesOnInterrupt();
  StandardStreams console;
  const bool ownConsole = HasAConsoleOfItsOwn();
  int exitCode = quorvane::ledger::kNothingWritten;
  if (const std::optional<std::vector<std::string>> arguments = Arguments(argc, argv, console)) {
    if (arguments->empty() && ownConsole) {
      // Double-clicked: say how it is used.
      console.Print(quorvane::ledger::UsageText());
    } else {
      exitCode = quorvane::ledger::RunLedgerCommand(*arguments, console);
    }
  }
  if (ownConsole) {
    WaitForAKey(console);
  }
  return exitCode;
}
