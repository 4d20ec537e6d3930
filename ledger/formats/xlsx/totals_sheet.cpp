/*
 * Writes a totals table as a worksheet of its own in two passes over its rows. The first pass
 * takes each column's width from its longest text. The second writes the dimension, the column
 * widths and the rows as XML, passing the buffer to a DeflatedEntry whenever it reaches
 * kWritePiece. IsTotalsHeader recognizes a first row that holds exactly the given header texts.
 */
#include "ledger/formats/xlsx/totals_sheet.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "ledger/formats/xlsx/cell_text.h"
#include "ledger/formats/xlsx/namespaces.h"
#include "ledger/package/xml_parser.h"

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

// How wide a column must be to show a text whole: a character of the CJK ranges (three UTF-8
// bytes) takes two widths of a digit, anything else one; a margin on top.
std::size_t ColumnWidth(std::string_view text) {
  // The width starts with a margin of 2, and each UTF-8 sequence's length comes from its lead
  // byte. For example, "Total" gives 2 + 5 = 7, and each three- or four-byte character adds 2.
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

void WriteTotalsSheet(const TotalsTable& totals, bool strict, ZipWriter& writer,
                      const ZipEntry& like) {
  // The widths first, from every row's texts; then the rows.
  std::vector<std::size_t> widths;
  for (std::size_t i = 0; i < totals.rowCount(); ++i) {
    for (const OutputCell& cell : totals.Row(i)) {
      if (cell.column >= widths.size()) {
        // Widths start at 10 and only grow, so "Total" (7) leaves its column at 10.
        widths.resize(cell.column + 1, 10);
      }
      widths[cell.column] = std::max(widths[cell.column], ColumnWidth(cell.text));
    }
  }
  const std::size_t lastColumn = widths.empty() ? 0 : widths.size() - 1;
  // At least one row, so the dimension never names row 0.
  const std::uint64_t rows = std::max<std::uint64_t>(totals.rowCount(), 1);
  DeflatedEntry entry(writer, like);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"";
  xml += strict ? kMainStrictNamespace : kMainTransitionalNamespace;
  xml += "\"><dimension ref=\"A1:" + CellName(lastColumn, rows) + "\"/>";
  xml += "<cols>";
  for (std::size_t column = 0; column < widths.size(); ++column) {
    const std::string index = std::to_string(column + 1);
    // Widths are capped at 255.
    xml += "<col min=\"" + index + "\" max=\"" + index + "\" width=\"" +
           std::to_string(std::min<std::size_t>(widths[column], 255)) + "\" customWidth=\"1\"/>";
  }
  xml += "</cols><sheetData>";
  for (std::size_t i = 0; i < totals.rowCount(); ++i) {
    const std::string number = std::to_string(i + 1);
    xml += "<row r=\"" + number + "\">";
    for (const OutputCell& cell : totals.Row(i)) {
      // An empty text gets no cell, but its row element is still written.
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
    // Only about one piece and one row are held in memory at a time.
    if (xml.size() >= kWritePiece) {
      entry.Write(xml);
      xml.clear();
    }
  }
  xml += "</sheetData></worksheet>";
  entry.Write(xml);
  entry.Close();
}

// The sheet's first row must be row 1, each header text must match at its column, and the count of
// filled cells must equal the header's size. For example, with header {Account, Total}, a row
// holding a third filled cell gives false.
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

}  // namespace quorvane::ledger::xlsx
