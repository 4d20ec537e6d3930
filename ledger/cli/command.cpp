#include "ledger/cli/command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "ledger/files/file_io.h"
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

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  bool haveInput = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 == arguments.size()) {
        throw UsageError("选项 " + argument + " 后面缺少值");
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
        throw UsageError("不认识的编码“" + name + "”：请用 gbk 或 utf-8");
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw UsageError("不认识的选项“" + argument + "”");
    } else if (haveInput) {
      throw UsageError("只能给一个输入文件，多出了“" + argument + "”");
    } else {
      options.input = argument;
      haveInput = true;
    }
  }
  if (!haveInput && !options.help && !options.version) {
    throw UsageError("没有给出输入文件");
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

// 1234567 -> "1,234,567".
std::string WithSeparators(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[i];
  }
  return grouped;
}

std::string Seconds(Clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::chrono::duration<double>(elapsed).count());
  return text;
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
    std::string line = "\r";
    if (inputSize_ && *inputSize_ > 0) {
      line += "已读 " + std::to_string(progress.bytesRead * 100 / *inputSize_) + "%  ";
    }
    line += WithSeparators(progress.rows) + " 行";
    if (seconds > 0) {
      line +=
          "  " +
          WithSeparators(static_cast<std::uint64_t>(static_cast<double>(progress.rows) / seconds)) +
          " 行/秒";
    }
    line += "   ";
    console_.Write(line);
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

std::string SummaryText(const LedgerSummary& summary, Clock::duration elapsed,
                        const std::string& outputName, const std::string& totalsName,
                        bool totalsNamed) {
  std::string text = summary.description + "，表头在第 " + std::to_string(summary.headerRow) +
                     " 行\n读取 " + WithSeparators(summary.rowsRead) + " 行：算出 " +
                     WithSeparators(summary.computed) + " 行，带提示 " +
                     WithSeparators(summary.withMessage) + " 行";
  if (!summary.firstMessageRows.empty()) {
    text += "（第 ";
    for (std::size_t i = 0; i < summary.firstMessageRows.size(); ++i) {
      text += (i == 0 ? "" : "、") + std::to_string(summary.firstMessageRows[i]);
    }
    text += summary.withMessage > summary.firstMessageRows.size() ? " 行等）" : " 行）";
  }
  if (summary.grouped) {
    text += "\n按“" + summary.groupColumn + "”汇总 " + WithSeparators(summary.groups) +
            " 组，个提合计 " + summary.grandTotal;
    if (!summary.totalsWritten) {
      text += "（没有写出汇总：输出到标准输出或特殊文件时，请用 --totals 指定汇总文件）";
    } else if (!totalsName.empty()) {
      text += "\n汇总：" + totalsName;
    }
  }
  if (!summary.grouped && totalsNamed) {
    text += "\n没有汇总：表头里没有“" + summary.groupColumn +
            "”这一列，无法分组（--totals 的文件没有写出）";
  }
  text += "\n用时 " + Seconds(elapsed) + " 秒\n输出：" + outputName + "\n";
  return text;
}

// An output the options name, refused when it is the input itself by whatever name: a link,
// "./", another case on Windows, standard output appending to it (`-o - >> 台账.csv`).
OutputFile OpenOutput(const InputFile& input, const std::filesystem::path* path,
                      std::string_view kind) {
  OutputFile output = path != nullptr ? OutputFile(*path) : OutputFile::StandardOutput();
  if (output.Overwrites(input)) {
    throw FileError(path != nullptr
                        ? std::string(kind) + "不能是输入文件本身：“" + output.name() + "”"
                        : std::string("标准输出就是输入文件本身"));
  }
  return output;
}

// Completes the ledger and its totals, then puts them in place, the totals last, so that a
// failure or an interruption before that leaves neither. A warning (the outputs are in place all
// the same) goes to the console.
void CommitLedgerAndTotals(OutputFile& output, std::optional<OutputFile>& totals,
                           Console& console) {
  std::vector<OutputFile*> outputs{&output};
  if (totals) {
    outputs.push_back(&*totals);
  }
  for (const std::string& warning : CommitOutputs(outputs)) {
    console.Write("警告：" + warning + "\n");
  }
}

// `outputIncomplete` is set when the run fails after rows went out to an output written
// directly (standard output, a device): they cannot be taken back.
int Run(const Options& options, Console& console, bool& outputIncomplete) {
  const bool fromStandardInput = options.input == "-";
  const bool toStandardOutput = options.output ? *options.output == "-" : fromStandardInput;
  const std::filesystem::path inputPath = PathFromUtf8(options.input);
  InputFile input = fromStandardInput ? InputFile::StandardInput() : InputFile(inputPath);
  std::filesystem::path outputPath;
  if (!toStandardOutput) {
    outputPath = options.output ? PathFromUtf8(*options.output) : Tagged(inputPath, "个提");
  }
  OutputFile output = OpenOutput(input, toStandardOutput ? nullptr : &outputPath, "输出文件");
  // The totals of a CSV ledger go to a file of their own, named after the output (not beside a
  // device or a FIFO), opened only when there are totals to write.
  std::optional<std::filesystem::path> totalsPath;
  if (options.totals) {
    totalsPath = PathFromUtf8(*options.totals);
    std::error_code ignored;
    if (!toStandardOutput && std::filesystem::weakly_canonical(*totalsPath, ignored) ==
                                 std::filesystem::weakly_canonical(outputPath, ignored)) {
      throw FileError("汇总文件不能和输出文件是同一个文件：“" + *options.totals + "”");
    }
  } else if (!output.WritesDirectly()) {
    totalsPath = Tagged(outputPath, "汇总");
  }
  std::optional<OutputFile> totals;
  const auto openTotals = [&]() -> ByteSink* {
    if (!totalsPath) {
      return nullptr;
    }
    totals.emplace(OpenOutput(input, &*totalsPath, "汇总文件"));
    return &*totals;
  };

  const Clock::time_point start = Clock::now();
  LedgerSummary summary;
  try {
    {
      ProgressLine progress(console, input.Size());
      LedgerOptions ledgerOptions = options.ledger;
      if (!options.quiet && console.IsInteractive()) {
        ledgerOptions.onProgress = [&progress](const LedgerProgress& now) { progress.Show(now); };
      }
      summary = ProcessLedger(
          input, {output, openTotals, toStandardOutput, options.totals.has_value()}, ledgerOptions);
    }
    CommitLedgerAndTotals(output, totals, console);
  } catch (...) {
    outputIncomplete = (output.WritesDirectly() && output.HasWritten()) ||
                       (totals && totals->WritesDirectly() && totals->HasWritten());
    throw;
  }
  console.Write(SummaryText(
      summary, Clock::now() - start, toStandardOutput ? "标准输出" : Utf8FromPath(outputPath),
      totals ? Utf8FromPath(*totalsPath) : std::string(), options.totals.has_value()));
  return summary.withMessage == 0 ? kAllRowsComputed : kSomeRowsHaveMessages;
}

// What the user is told when the command stops on the exception being handled.
std::string FailureText(bool outputIncomplete) {
  std::string reason;
  try {
    throw;
  } catch (const UsageError& error) {
    return std::string(error.what()) + "。用 --help 查看用法。\n";
  } catch (const std::bad_alloc&) {
    reason = "内存不足";
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = "未知的错误";
  }
  return (outputIncomplete ? "输出不完整：" : "没有写出任何文件：") + reason + "\n";
}

}  // namespace

std::string UsageText() {
  return R"(用法：quorvane-ledger [选项] 台账.xlsx|台账.csv

读取销售台账（工作簿 .xlsx/.xlsm，或 CSV），按与 Quorvane 窗口完全相同的规则算出每一行的
个提，写成一个新文件：每一行、每个单元格原样保留，加上“个提”“提示”“明细”三列
（已有这几列时就地填写）。输入文件本身不会被改动。

表头须有这些列，顺序不限：平台类型、短信类型、销售类型、客户类型、单价、数量；
S4-S7 的行还要用到“团提”。其他列原样保留。表头可以在前 20 行的任何一行。
销售类型可以写 S1-S3、S4-S7，也可以写级别 S1 到 S7。
有“销售员”一列时，另外写出每位销售员的汇总：工作簿里是新的工作表“汇总”，
CSV 是旁边的“台账.个提.汇总.csv”。

选项：
  -o 文件               写到这个文件（默认：与输入同一文件夹，名为“台账.个提.xlsx”或“.csv”）
  --sheet 名称          工作簿里要算的工作表（默认：打开时显示的、或第一个有表头的工作表）
  --group-by 列名       按这一列汇总（默认：销售员）
  --totals 文件         CSV 的汇总写到这个文件（工作簿的汇总在它自己的“汇总”工作表里，
                        不能用这个选项）
  --no-working          不写“明细”列
  --encoding gbk|utf-8  指定 CSV 的编码（默认按表头判断）
  -q                    不显示进度
  --help                显示本说明
  --version             显示版本号

CSV 输入写作 - 时从标准输入读取，并（未给 -o 时）写到标准输出。工作簿只能读写文件。

例子：
  quorvane-ledger 十一月.xlsx
    写出 十一月.个提.xlsx
  quorvane-ledger 销售台账.csv -o 十一月结果.csv

退出码：0 每一行都已算出；1 已写出，但有的行带提示；2 没有写出任何文件
（写到标准输出或设备时，出错前已写出的行收不回来：2 表示输出不完整）。
)";
}

int RunLedgerCommand(const std::vector<std::string>& arguments, Console& console) {
  bool outputIncomplete = false;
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
    return Run(options, console, outputIncomplete);
  } catch (...) {
    console.Write(FailureText(outputIncomplete));
  }
  return kNothingWritten;
}

}  // namespace quorvane::ledger
