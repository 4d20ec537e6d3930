// quorvane-ledger on Linux: the arguments and standard error as they are (UTF-8).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "ledger/cli/command.h"
#include "ledger/files/file_io.h"

namespace {

// Writes what it can; a write that fails is given up.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = write(fd, text.data(), text.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Messages are a side matter: standard error that is a closed pipe must not end a run whose
// output is complete. SIGPIPE is held back during the write, and one that the write raised is
// taken off before it is let through.
void WriteToStandardError(std::string_view text) {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &pipe, &saved);
  sigset_t pending;
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  WriteAll(STDERR_FILENO, text);
  sigpending(&pending);
  if (!pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
    const timespec now{};
    sigtimedwait(&pipe, nullptr, &now);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

class StandardError final : public quorvane::ledger::Console {
 public:
  void Write(std::string_view utf8) override { WriteToStandardError(utf8); }
  void Print(std::string_view utf8) override { WriteAll(STDOUT_FILENO, utf8); }
  bool IsInteractive() const override { return isatty(STDERR_FILENO) != 0; }
};

}  // namespace

int main(int argc, char** argv) {
  quorvane::ledger::RemoveTemporaryFilesOnInterrupt();
  StandardError console;
  return quorvane::ledger::RunLedgerCommand(std::vector<std::string>(argv + 1, argv + argc),
                                            console);
}
