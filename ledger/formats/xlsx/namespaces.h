#pragma once

#include <array>
#include <string_view>

namespace quorvane::ledger::xlsx {

// SpreadsheetML's main namespace, transitional (what Excel writes) or strict.
inline constexpr std::string_view kMainTransitionalNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kMainStrictNamespace =
    "http://purl.oclc.org/ooxml/spreadsheetml/main";
// The namespaces of relationships between parts, in attributes such as r:id.
inline constexpr std::string_view kRelationshipsTransitionalNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kRelationshipsStrictNamespace =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

// The namespaces a workbook's parts are parsed for (package::XmlParser's known namespaces): a
// name in the main namespace is then reported with one of these very views.
inline constexpr std::array<std::string_view, 2> kMainNamespaces = {kMainTransitionalNamespace,
                                                                    kMainStrictNamespace};

// Whether an element or attribute is in the main namespace (transitional or strict): most are,
// and a parser given kMainNamespaces reports them with its views, told by their pointers.
inline bool IsMainNamespace(std::string_view uri) noexcept {
  return uri.data() == kMainTransitionalNamespace.data() ||
         uri.data() == kMainStrictNamespace.data() || uri == kMainTransitionalNamespace ||
         uri == kMainStrictNamespace;
}

inline bool IsRelationshipsNamespace(std::string_view uri) noexcept {
  return uri == kRelationshipsTransitionalNamespace || uri == kRelationshipsStrictNamespace;
}

}  // namespace quorvane::ledger::xlsx
