#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::ledger::xlsx {

// The parts of the package that the ledger reads besides its sheet, and the edits that add a
// sheet to them. Each is parsed whole from memory (they are small); edits splice the part's
// own bytes, so that everything else in it stays as it was.

// The limit of a part held in memory whole: the workbook part with its defined names, its
// relationships, the content types (a large workbook's take a few hundred kilobytes; the
// part is held with its edited copy).
inline constexpr std::size_t kMaxPartInMemory = std::size_t{4} << 20;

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

// An attribute of a start tag in the workbook part that counts sheets by position:
// <workbookView activeTab firstSheet> and <definedName localSheetId>.
struct SheetPosition {
  std::uint64_t tagOffset = 0;
  std::uint64_t tagLength = 0;
  std::string attribute;
  std::uint64_t position = 0;  // its value as XML reads it (" 1", "&#49;" are 1)
};

struct WorkbookInfo {
  std::vector<SheetEntry> sheets;
  std::size_t activeTab = 0;  // index into sheets
  bool strict = false;        // the strict namespaces
  // Where a new <sheet> goes beside the others, the namespaces declared around it: the prefix
  // bound to the main namespace there ("" for the default namespace), and the one bound to the
  // relationships namespace; none when the sheets declare them on themselves.
  std::optional<std::string> mainPrefixInScope;
  std::optional<std::string> relationshipsPrefixInScope;
  std::vector<SheetPosition> positions;
  // <calcPr fullCalcOnLoad="1">: the file asks the program that opens it to recalculate every
  // formula, so that their saved results are placeholders (0, or nothing).
  bool fullCalcOnLoad = false;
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
// A relationships part without the relationship `id`, and a content-types part without the
// override of `partName` ("/xl/calcChain.xml").
std::string RemoveRelationship(std::string_view xml, const std::string& part, std::string_view id);
std::string RemoveOverride(std::string_view xml, std::string_view partName);

}  // namespace quorvane::ledger::xlsx
