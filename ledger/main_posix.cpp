// quorvane-ledger on Linux: the arguments and standard error as they are (UTF-8).
#include <unistd.h>

#include <string>
#include <vector>

#include "ledger/command.h"
#include "ledger/files/file_io.h"

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = write(fd, text.data(), text.size());
    if (count <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

class StandardError final : public quorvane::ledger::Console {
 public:
  void Write(std::string_view utf8) override { WriteAll(STDERR_FILENO, utf8); }
  void Print(std::string_view utf8) override { WriteAll(STDOUT_FILENO, utf8); }
  bool IsInteractive() const override { return isatty(STDERR_FILENO) != 0; }
};

}  // namespace

int main(int argc, char** argv) {
  quorvane::ledger::RemoveTemporaryFileOnInterrupt();
  StandardError console;
  return quorvane::ledger::RunLedgerCommand(std::vector<std::string>(argv + 1, argv + argc),
                                            console);
}
