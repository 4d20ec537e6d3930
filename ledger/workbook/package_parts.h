#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::ledger::workbook {

// The parts of the package that the ledger reads besides its sheet, and the edits that add a
// sheet to them. Each is parsed whole from memory (they are small); edits splice the part's
// own bytes, so that everything else in it stays as it was.

// The limit of a part held in memory whole: the workbook part with its defined names, its
// relationships, the content types.
inline constexpr std::size_t kMaxPartInMemory = std::size_t{16} << 20;

inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
inline constexpr std::string_view kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

struct Relationship {
  std::string id;
  std::string type;    // the full URI; compare its last segment with HasType
  std::string target;  // as written: relative to the source part's folder, or absolute
  bool external = false;
};

// The relationships part of `part`: "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
std::string RelationshipsPartOf(std::string_view part);
// The part a relationship of `sourcePart` points to, as a zip entry name. Nothing for an
// external target or one that leaves the package ("../../x", which no part of it can be).
std::optional<std::string> ResolveTarget(std::string_view sourcePart,
                                         const Relationship& relationship);
// True when the relationship's type ends in "/" + `last` (transitional or strict alike).
bool HasType(const Relationship& relationship, std::string_view last) noexcept;

std::vector<Relationship> ReadRelationships(std::string_view xml, const std::string& part);

struct SheetEntry {
  std::string name;
  std::string relationshipId;
  std::uint64_t sheetId = 0;
  std::uint64_t elementEnd = 0;  // where the <sheet> element ends in the workbook part
};

struct WorkbookInfo {
  std::vector<SheetEntry> sheets;
  std::size_t activeTab = 0;        // index into sheets
  bool strict = false;              // the strict namespaces
  std::string sheetPrefix;          // the prefix <sheet> is written with ("" or "x")
  std::string relationshipsPrefix;  // the prefix bound to the relationships namespace
  // Start tags that count sheets by position: <workbookView activeTab firstSheet> and
  // <definedName localSheetId>, as [offset, length).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> positionTags;
};

// Throws LedgerError when the part is not a workbook.
WorkbookInfo ReadWorkbook(std::string_view xml, const std::string& part);

// The workbook part with a new <sheet> after the sheet at `after`, and every position that
// counts sheets after it moved on by one.
std::string InsertSheet(std::string_view xml, const WorkbookInfo& info, std::size_t after,
                        std::string_view name, std::uint64_t sheetId,
                        std::string_view relationshipId);
// A relationships part with a new relationship, and a content-types part with a new override.
std::string AddRelationship(std::string_view xml, const std::string& part, std::string_view id,
                            std::string_view type, std::string_view target);
std::string AddOverride(std::string_view xml, std::string_view partName,
                        std::string_view contentType);

}  // namespace quorvane::ledger::workbook
