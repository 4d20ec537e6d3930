#include "ledger/cli/command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "ledger/files/file_io.h"
#include "ledger/run/messages.h"
#include "ledger/run/run.h"

namespace quorvane::ledger {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(250);
constexpr std::string_view kVersion = "2.0.0.0";

struct Options {
  std::string input;
  std::optional<std::string> output;
  std::optional<std::string> totals;
  LedgerOptions ledger;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

Options ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  bool haveInput = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 == arguments.size()) {
        throw LedgerError(Failure::kOptionWithoutValue, {.text = argument});
      }
      return arguments[++i];
    };
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "-o" || argument == "--output") {
      options.output = value();
    } else if (argument == "--totals") {
      options.totals = value();
    } else if (argument == "--sheet") {
      options.ledger.table.sheet = value();
    } else if (argument == "--group-by") {
      options.ledger.groupBy = value();
    } else if (argument == "--no-working") {
      options.ledger.working = false;
    } else if (argument == "--encoding") {
      const std::string& name = value();
      if (name == "gbk" || name == "GBK") {
        options.ledger.table.encoding = Encoding::kGbk;
      } else if (name == "utf-8" || name == "UTF-8" || name == "utf8") {
        options.ledger.table.encoding = Encoding::kUtf8;
      } else {
        throw LedgerError(Failure::kUnknownEncoding, {.text = name});
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw LedgerError(Failure::kUnknownOption, {.text = argument});
    } else if (haveInput) {
      throw LedgerError(Failure::kSecondInput, {.text = argument});
    } else {
      options.input = argument;
      haveInput = true;
    }
  }
  if (!haveInput && !options.help && !options.version) {
    throw LedgerError(Failure::kNoInput);
  }
  return options;
}

// 销售台账.csv -> 销售台账.个提.csv: a name beside `path` with `tag` before its extension.
std::filesystem::path Tagged(const std::filesystem::path& path, std::string_view tag) {
  std::filesystem::path tagged = path;
  tagged.replace_filename(PathFromUtf8(Utf8FromPath(path.stem()) + "." + std::string(tag) +
                                       Utf8FromPath(path.extension())));
  return tagged;
}

// The progress line, redrawn in place a few times a second while standard error is shown.
class ProgressLine {
 public:
  ProgressLine(Console& console, std::optional<std::uint64_t> inputSize)
      : console_(console), inputSize_(inputSize), start_(Clock::now()), next_(start_) {}

  void Show(const LedgerProgress& progress) {
    const Clock::time_point now = Clock::now();
    if (now < next_) {
      return;
    }
    next_ = now + kProgressInterval;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::optional<std::uint64_t> percent;
    if (inputSize_ && *inputSize_ > 0) {
      percent = progress.bytesRead * 100 / *inputSize_;
    }
    const auto perSecond = seconds > 0 ? std::optional(static_cast<std::uint64_t>(
                                             static_cast<double>(progress.rows) / seconds))
                                       : std::nullopt;
    console_.Write("\r" + ProgressText(percent, progress.rows, perSecond) + "   ");
    shown_ = true;
  }

  // The line goes with the run it shows, however the run ends, so that nothing said after it
  // (the summary, a message) is printed onto it.
  ~ProgressLine() {
    if (shown_) {
      console_.Write("\r" + std::string(60, ' ') + "\r");
    }
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  Console& console_;
  std::optional<std::uint64_t> inputSize_;
  Clock::time_point start_;
  Clock::time_point next_;
  bool shown_ = false;
};

// An output the options name, refused when it is the input itself by whatever name: a link,
// "./", another case on Windows, standard output appending to it (`-o - >> 台账.csv`).
OutputFile OpenOutput(const InputFile& input, const std::filesystem::path* path, Failure isInput) {
  OutputFile output = path != nullptr ? OutputFile(*path) : OutputFile::StandardOutput();
  if (output.Overwrites(input)) {
    throw LedgerError(isInput, {.file = path != nullptr ? output.name() : std::string()});
  }
  return output;
}

// The command's outputs, by role: the ledger, and the totals' file, opened when a table asks.
class CommandOutputs final : public TableOutputs {
 public:
  CommandOutputs(OutputFile& ledger, bool isStream, bool totalsNamed,
                 std::function<ByteSink*()> openTotals)
      : ledger_(ledger),
        isStream_(isStream),
        totalsNamed_(totalsNamed),
        openTotals_(std::move(openTotals)) {}

  ByteSink& Ledger() override { return ledger_; }
  bool LedgerIsStream() const override { return isStream_; }
  ByteSink* TotalsFile() override {
    if (!totalsOpened_) {
      totals_ = openTotals_();
      totalsOpened_ = true;
    }
    return totals_;
  }
  bool TotalsFileNamed() const override { return totalsNamed_; }

 private:
  OutputFile& ledger_;
  bool isStream_;
  bool totalsNamed_;
  std::function<ByteSink*()> openTotals_;
  bool totalsOpened_ = false;
  ByteSink* totals_ = nullptr;
};

// Completes the ledger and its totals, then puts them in place, the totals last, so that a
// failure or an interruption before that leaves neither. A warning (the outputs are in place all
// the same) goes to the console.
void CommitLedgerAndTotals(OutputFile& output, std::optional<OutputFile>& totals,
                           Console& console) {
  std::vector<OutputFile*> outputs{&output};
  if (totals) {
    outputs.push_back(&*totals);
  }
  for (const LedgerError& warning : CommitOutputs(outputs)) {
    console.Write(WarningLine(warning));
  }
}

// `written` is what a run that fails leaves written: rows gone out to an output written directly
// (standard output, a device), which cannot be taken back, or outputs already in their places.
int Run(const Options& options, Console& console, WrittenBeforeFailure& written) {
  const bool fromStandardInput = options.input == "-";
  const bool toStandardOutput = options.output ? *options.output == "-" : fromStandardInput;
  const std::filesystem::path inputPath = PathFromUtf8(options.input);
  InputFile input = fromStandardInput ? InputFile::StandardInput() : InputFile(inputPath);
  std::filesystem::path outputPath;
  if (!toStandardOutput) {
    outputPath = options.output ? PathFromUtf8(*options.output) : Tagged(inputPath, "个提");
  }
  OutputFile output =
      OpenOutput(input, toStandardOutput ? nullptr : &outputPath, Failure::kOutputIsTheInput);
  // The totals of a CSV ledger go to a file of their own, named after the output (not beside a
  // device or a FIFO), opened only when there are totals to write.
  std::optional<std::filesystem::path> totalsPath;
  if (options.totals) {
    totalsPath = PathFromUtf8(*options.totals);
    std::error_code ignored;
    if (!toStandardOutput && std::filesystem::weakly_canonical(*totalsPath, ignored) ==
                                 std::filesystem::weakly_canonical(outputPath, ignored)) {
      throw LedgerError(Failure::kTotalsIsTheOutput, {.file = *options.totals});
    }
  } else if (!output.WritesDirectly()) {
    totalsPath = Tagged(outputPath, "汇总");
  }
  std::optional<OutputFile> totals;
  CommandOutputs outputs(output, toStandardOutput, options.totals.has_value(), [&]() -> ByteSink* {
    if (!totalsPath) {
      return nullptr;
    }
    totals.emplace(OpenOutput(input, &*totalsPath, Failure::kTotalsIsTheInput));
    return &*totals;
  });

  const Clock::time_point start = Clock::now();
  LedgerSummary summary;
  try {
    {
      ProgressLine progress(console, input.Size());
      LedgerOptions ledgerOptions = options.ledger;
      if (!options.quiet && console.IsInteractive()) {
        ledgerOptions.onProgress = [&progress](const LedgerProgress& now) { progress.Show(now); };
      }
      summary = ProcessLedger(input, outputs, ledgerOptions);
    }
    CommitLedgerAndTotals(output, totals, console);
  } catch (...) {
    for (const OutputFile* file : {&output, totals ? &*totals : nullptr}) {
      if (file != nullptr && file->HasWritten()) {
        if (file->WritesDirectly()) {
          written.incomplete = true;
        } else {
          written.files.push_back(file->name());
        }
      }
    }
    throw;
  }
  console.Write(
      SummaryText(summary, std::chrono::duration<double>(Clock::now() - start).count(),
                  toStandardOutput ? std::nullopt : std::optional(Utf8FromPath(outputPath)),
                  totals ? Utf8FromPath(*totalsPath) : std::string(), options.totals.has_value()));
  return summary.withMessage == 0 ? kAllRowsComputed : kSomeRowsHaveMessages;
}

// What the user is told when the command stops on the exception being handled.
std::string FailureText(const WrittenBeforeFailure& written) {
  try {
    throw;
  } catch (const LedgerError& error) {
    return RefusalLine(error.kind(), error.data(), written);
  } catch (const std::bad_alloc&) {
    return RefusalLine(Failure::kOutOfMemory, {}, written);
  } catch (const std::exception& error) {
    return RefusalLine(Failure::kUnexpected, {.text = error.what()}, written);
  } catch (...) {
    return RefusalLine(Failure::kUnexpected, {}, written);
  }
}

}  // namespace

int RunLedgerCommand(const std::vector<std::string>& arguments, Console& console) {
  WrittenBeforeFailure written;
  try {
    const Options options = ParseArguments(arguments);
    if (options.help) {
      console.Print(UsageText());
      return kAllRowsComputed;
    }
    if (options.version) {
      console.Print(std::string(kVersion) + "\n");
      return kAllRowsComputed;
    }
    return Run(options, console, written);
  } catch (...) {
    console.Write(FailureText(written));
  }
  return kNothingWritten;
}

}  // namespace quorvane::ledger
