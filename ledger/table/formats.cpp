/*
 * Lists the file kinds in the order they are probed, and opens the input as a table with the first
 * whose probe accepts its opening bytes. The two formats that only refuse come before the
 * workbook, and CSV comes last as the fallback.
 */
#include "ledger/table/formats.h"

#include <array>

#include "ledger/formats/csv/csv_table.h"
#include "ledger/formats/foreign/foreign.h"
#include "ledger/formats/xlsx/workbook_table.h"

namespace quorvane::ledger {

std::span<const Format> Formats() {
  static constexpr std::array kFormats = {
      Format{"legacy workbook", IsCompoundFile, RefuseCompoundFile},
      Format{"OpenDocument spreadsheet", IsOpenDocument, RefuseOpenDocument},
      Format{"workbook", IsWorkbookPackage, OpenWorkbook},
      Format{"CSV", IsCsv, OpenCsvTable},
  };
  return kFormats;
}

std::unique_ptr<Table> OpenTable(ByteSource& input, TableOutputs& outputs,
                                 const TableOptions& options, const HeaderTest& header) {
  // The format receives the same wrapper that was peeked, so the bytes the probes saw remain for
  // it to read.
  auto source = std::make_unique<PeekableSource>(input);
  const std::string_view start = source->Peek(kProbeBytes);
  // Order decides the result: the first probe that accepts wins.
  for (const Format& format : Formats()) {
    if (format.probe(start)) {
      return format.open(std::move(source), outputs, options, header);
    }
  }
  return nullptr;  // unreachable: CSV takes anything
}

}  // namespace quorvane::ledger
