#include "ledger/workbook/totals_sheet.h"

#include <algorithm>

#include "ledger/workbook/cell_text.h"
#include "ledger/workbook/xml_parser.h"

namespace quorvane::ledger::workbook {

std::string TotalsSheetXml(const TotalsTable& totals, bool strict) {
  std::size_t lastColumn = 0;
  for (const TotalsTable::Row& row : totals.rows) {
    for (const OutputCell& cell : row.cells) {
      lastColumn = std::max(lastColumn, cell.column);
    }
  }
  const std::uint64_t rows = std::max<std::uint64_t>(totals.rows.size(), 1);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"";
  xml += strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main"
                : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  xml += "\"><dimension ref=\"A1:" + CellName(lastColumn, rows) + "\"/><sheetData>";
  for (std::size_t i = 0; i < totals.rows.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    xml += "<row r=\"" + number + "\">";
    for (const OutputCell& cell : totals.rows[i].cells) {
      if (cell.text.empty()) {
        continue;
      }
      xml += "<c r=\"" + CellName(cell.column, i + 1) + '"';
      if (cell.number) {
        xml += "><v>";
        AppendEscaped(xml, cell.text);
        xml += "</v></c>";
      } else {
        xml += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        AppendCellText(xml, cell.text);
        xml += "</t></is></c>";
      }
    }
    xml += "</row>";
  }
  xml += "</sheetData></worksheet>";
  return xml;
}

bool IsTotalsHeader(const TableRow& first, const std::vector<std::string>& header) {
  if (first.number != 1) {
    return false;
  }
  std::size_t filled = 0;
  for (const Cell& cell : first.cells) {
    filled += cell.text.empty() ? 0 : 1;
  }
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (first.At(i).text != header[i]) {
      return false;
    }
  }
  return filled == header.size();
}

}  // namespace quorvane::ledger::workbook
