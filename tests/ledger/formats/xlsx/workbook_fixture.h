#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include "ledger/files/streams.h"
#include "ledger/table/table.h"
#include "tests/ledger/formats/xlsx/zip_fixture.h"

namespace quorvane::testing {

inline constexpr const char* kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A small workbook in Excel's layout: [Content_Types].xml, the package and workbook
// relationships, the workbook part, one part per sheet, styles, shared strings when given, and
// the parts a test adds.
struct SheetLayout {
  std::string name{};
  std::string xml{};
};
struct WorkbookLayout {
  std::vector<SheetLayout> sheets{};
  std::vector<std::string> sharedStrings{};  // each an <si>'s content
  int activeTab = 0;
  std::string definedNames{};              // the <definedNames> element's content, if any
  std::vector<FixtureEntry> extraParts{};  // added after the standard ones
};
std::vector<FixtureEntry> WorkbookEntries(const WorkbookLayout& layout);
std::string MakeWorkbook(const WorkbookLayout& layout);
// The entries of a workbook of one sheet, 台账; and one of its parts by name (std::logic_error
// when there is none).
std::vector<FixtureEntry> LedgerEntries(const std::string& sheet,
                                        const std::vector<std::string>& sharedStrings = {});
FixtureEntry& PartOf(std::vector<FixtureEntry>& entries, const std::string& name);

// A worksheet part: the dimension (none when empty), then <sheetData> with `rows`, then `tail`
// (merged cells, filters, …).
std::string SheetXml(const std::string& rows, const std::string& dimension = "A1:H3",
                     const std::string& tail = "");

// The header of the ledger's columns as inline-string cells in row `row` from column A, and a
// data row of number and text cells (platform, message type, level, customer as text; price and
// quantity as numbers), then the cells `more`.
std::string HeaderRow(int row, const std::vector<std::string>& extra = {});
std::string DataRow(int row, const std::string& price, const std::string& quantity = "100",
                    const std::string& more = "");

// The run's own header test (ledger/columns.h); and the same for a run that groups its totals by
// 销售类型, whose totals' header line is 销售类型, 算出行数, 带提示行数, 个提合计.
const ledger::HeaderTest& TheLedgersHeaderTest();
const ledger::HeaderTest& GroupedBySalesLevel();

// Totals given as their rows, as a format is handed them.
struct ListedTotals final : ledger::TotalsTable {
  std::vector<std::vector<ledger::OutputCell>> rows{};
  std::size_t rowCount() const override { return rows.size(); }
  std::span<const ledger::OutputCell> Row(std::size_t index) const override { return rows[index]; }
};

// Opens a workbook's table as the list of formats does, over memory.
std::unique_ptr<ledger::Table> OpenTestWorkbook(ledger::ByteSource& source, ledger::ByteSink& sink,
                                                const std::optional<std::string>& sheet,
                                                const ledger::HeaderTest& header);

// A row as the table gave it, copied.
struct ReadCell {
  std::string text{};
  ledger::CellKind kind = ledger::CellKind::kText;
  bool operator==(const ReadCell&) const = default;
};
struct ReadRow {
  std::uint64_t number = 0;
  std::vector<ReadCell> cells{};
};

// What a run over a workbook gave: the rows read, the output package and Finish's answer.
struct RunOutcome {
  std::vector<ReadRow> rows{};
  std::string output{};
  bool totalsWritten = false;
  std::string description{};
};

// Drives the table as the ledger's run does: rows before the header kept, the header written
// with 个提 and 提示 where it lacks them, every later row written with the cells that `rule`
// gives for it, blank rows included (by default: blank rows are kept, and 个提 is the 单价 cell
// when it is a number cell, else 提示 says why), and
// Finish with `totals` (grouped by 销售类型 when given, or as `header` announces them). Throws
// what the table throws.
using Rule = std::function<std::vector<std::pair<std::string, bool>>(const ledger::TableRow&,
                                                                     std::size_t priceColumn)>;
RunOutcome RunWorkbook(const std::string& input, const std::optional<std::string>& sheet = {},
                       const ledger::TotalsTable* totals = nullptr, const Rule& rule = nullptr,
                       std::size_t piece = 1 << 20, const ledger::HeaderTest* header = nullptr);

}  // namespace quorvane::testing
