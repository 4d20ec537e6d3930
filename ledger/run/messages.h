#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledger/run/cells.h"
#include "ledger/run/run.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger {

// What the user reads of a failure (UTF-8): every refusal and warning of the ledger is worded
// here and nowhere else, from its kind and data, so that all of them can be read and reviewed
// together. A refusal says what is wrong and, where the user can act, what to do.
std::string Wording(Failure kind, const FailureData& data);
inline std::string Wording(const LedgerError& error) {
  return Wording(error.kind(), error.data());
}

// The words of a row's 提示 (UTF-8), which the run joins in the file's encoding: a cell the
// row is refused for is its column's name, the problem's words and (where they end in "：")
// the cell as it stands: "单价无法识别：十元"; several are joined by the separator.
std::string_view CellProblemWords(CellProblem problem);
inline constexpr std::string_view kNoteSeparator = "；";
// The note of a row whose 个提 came out as no amount a ledger can hold (beyond the range).
inline constexpr std::string_view kNotAUsableAmount = "个提超出范围，不是可用的金额";

// Whether a failure is a mistake on the command line, answered with a pointer to --help.
bool IsUsageFailure(Failure kind) noexcept;

// What a run that failed had written: rows gone out to an output written directly (standard
// output, a device), which cannot be taken back; and files already in their places (a ledger
// whose totals then failed), as the user named them.
struct WrittenBeforeFailure {
  bool incomplete = false;
  std::vector<std::string> files{};
};

// The line that ends a run that failed: what failed, after what became of the outputs.
std::string RefusalLine(Failure kind, const FailureData& data,
                        const WrittenBeforeFailure& written = {});
// The line of a warning about a run that wrote its outputs.
std::string WarningLine(const LedgerError& warning);

// A number with thousands separators: 1,048,576.
std::string WithThousands(std::uint64_t value);

// What the command says besides failures: the progress line (without its carriage return),
// what was read ("CSV 文件，UTF-8，逗号分隔", "工作表“十一月”"), the summary of a run that
// wrote its outputs (`outputName` none for standard output), and the usage.
std::string ProgressText(std::optional<std::uint64_t> percent, std::uint64_t rows,
                         std::optional<std::uint64_t> rowsPerSecond);
std::string DescriptionText(const TableDescription& table);
std::string SummaryText(const LedgerSummary& summary, double seconds,
                        const std::optional<std::string>& outputName, const std::string& totalsName,
                        bool totalsNamed);
std::string UsageText();
// What a console window that closes when the program ends says before it waits for a key.
std::string PressAnyKeyText();

}  // namespace quorvane::ledger
