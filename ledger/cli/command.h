#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::ledger {

// Where the command's messages go: standard error, in UTF-8 here and however the platform
// shows it there.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  virtual void Write(std::string_view utf8) = 0;
  // Standard output: the usage and the version.
  virtual void Print(std::string_view utf8) = 0;
  // True when standard error is shown to a person (a terminal or a console window).
  virtual bool IsInteractive() const = 0;
};

// Exit codes of quorvane-ledger.
inline constexpr int kAllRowsComputed = 0;
inline constexpr int kSomeRowsHaveMessages = 1;
inline constexpr int kNothingWritten = 2;

// The whole command: `arguments` are the command line's arguments after the program's name,
// in UTF-8. Returns the exit code.
int RunLedgerCommand(const std::vector<std::string>& arguments, Console& console);

}  // namespace quorvane::ledger
