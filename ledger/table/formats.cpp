#include "ledger/table/formats.h"

#include "ledger/files/peekable_source.h"
#include "ledger/formats/csv/csv_table.h"
#include "ledger/formats/xlsx/workbook_table.h"

namespace quorvane::ledger {
namespace {

// A zip package: a local file header, or the end record of an empty archive.
bool IsZipPackage(std::string_view start) noexcept {
  return start.starts_with("PK\x03\x04") || start.starts_with("PK\x05\x06");
}

// An OLE compound file: a legacy .xls or .et, or a workbook encrypted with a password to open.
bool IsCompoundFile(std::string_view start) noexcept {
  return start.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

}  // namespace

std::unique_ptr<Table> OpenTable(ByteSource& input, const TableOutputs& outputs,
                                 const TableOptions& options, const HeaderTest& header) {
  auto source = std::make_unique<PeekableSource>(input);
  const std::string_view start = source->Peek(8);
  if (IsCompoundFile(start)) {
    throw LedgerError(Failure::kLegacyWorkbook);
  }
  if (IsZipPackage(start)) {
    // A zip package is read from its end and written with a look back.
    if (!input.Size()) {
      throw LedgerError(Failure::kWorkbookFromStream);
    }
    if (outputs.standardOutput) {
      throw LedgerError(Failure::kWorkbookToStream);
    }
    if (outputs.totalsNamed) {
      throw LedgerError(Failure::kTotalsFileForWorkbook);
    }
    outputs.ledger.RequireRandomAccess();
    return OpenWorkbook(input, outputs.ledger, options.sheet, header);
  }
  return OpenCsvTable(std::move(source), outputs, options.encoding, header);
}

}  // namespace quorvane::ledger
