/*
 * Splits the fuzz text on kPartSeparator and turns the parts into uncompressed zip fixture
 * entries. The first three parts become the sheet, the shared strings and the workbook part,
 * surrounded by fixed content types and relationships. Each later part is named by its first line
 * and either replaces the entry of that name or is added.
 */
#include "fuzz/workbook_parts.h"

#include <algorithm>
#include <string>
#include <utility>

namespace quorvane::fuzzing {

std::vector<testing::FixtureEntry> PartsAsEntries(std::string_view text) {
  std::vector<std::string_view> parts;
  // The text after the last separator is always kept as a part, even when empty, so "a\n=====\nb"
  // gives "a" and "b", and text with no separator gives one part.
  for (;;) {
    const std::size_t separator = text.find(kPartSeparator);
    parts.push_back(text.substr(0, separator));
    if (separator == std::string_view::npos)
      break;
    text.remove_prefix(separator + kPartSeparator.size());
  }
  // Pads with empty parts up to three, so a missing sheet or shared-strings part becomes an empty
  // entry.
  parts.resize(std::max<std::size_t>(parts.size(), 3));
  std::string workbook(parts[2]);
  // An empty or absent workbook part falls back to one sheet named 台账 bound to rId1.
  if (workbook.empty()) {
    workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"台账\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  }
  const std::string relationships =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::vector<testing::FixtureEntry> entries;
  for (auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
           {"_rels/.rels",
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"" +
                relationships + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
           {"xl/workbook.xml", std::move(workbook)},
           {"xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
                relationships +
                "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" +
                relationships +
                "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                "</Relationships>"},
           {"xl/worksheets/sheet1.xml", std::string(parts[0])},
           {"xl/sharedStrings.xml", std::string(parts[1])},
       }) {
    entries.push_back({.name = std::move(name), .content = std::move(content), .deflate = false});
  }
  for (std::size_t i = 3; i < parts.size(); ++i) {
    // With no newline the whole part is the name; the clamp on lineEnd + 1 then leaves the content
    // empty.
    const std::size_t lineEnd = std::min(parts[i].find('\n'), parts[i].size());
    std::string name(parts[i].substr(0, lineEnd));
    std::string content(parts[i].substr(std::min(lineEnd + 1, parts[i].size())));
    // A name may match a fixed entry or an earlier named part; the last part of a name wins.
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const testing::FixtureEntry& e) { return e.name == name; });
    if (same != entries.end()) {
      same->content = std::move(content);
    } else {
      entries.push_back({.name = std::move(name), .content = std::move(content), .deflate = false});
    }
  }
  return entries;
}

}  // namespace quorvane::fuzzing
