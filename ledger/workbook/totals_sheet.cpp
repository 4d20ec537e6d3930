#include "ledger/workbook/totals_sheet.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "ledger/workbook/cell_text.h"
#include "ledger/workbook/xml_parser.h"

namespace quorvane::ledger::workbook {
namespace {

// How wide a column must be to show a text whole: a character of the CJK ranges (three UTF-8
// bytes) takes two widths of a digit, anything else one; a margin on top.
std::size_t ColumnWidth(std::string_view text) {
  std::size_t width = 2;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    width += length >= 3 ? 2 : 1;
    i += length;
  }
  return width;
}

}  // namespace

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
  xml += "\"><dimension ref=\"A1:" + CellName(lastColumn, rows) + "\"/>";
  // Columns wide enough for their texts, so that a sum is shown with every digit it has.
  std::vector<std::size_t> widths(lastColumn + 1, 10);
  for (const TotalsTable::Row& row : totals.rows) {
    for (const OutputCell& cell : row.cells) {
      widths[cell.column] = std::max(widths[cell.column], ColumnWidth(cell.text));
    }
  }
  xml += "<cols>";
  for (std::size_t column = 0; column < widths.size(); ++column) {
    const std::string index = std::to_string(column + 1);
    xml += "<col min=\"" + index + "\" max=\"" + index + "\" width=\"" +
           std::to_string(std::min<std::size_t>(widths[column], 255)) + "\" customWidth=\"1\"/>";
  }
  xml += "</cols><sheetData>";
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
