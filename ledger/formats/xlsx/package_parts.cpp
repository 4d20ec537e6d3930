#include "ledger/formats/xlsx/package_parts.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "ledger/formats/xlsx/namespaces.h"
#include "ledger/package/xml_parser.h"
#include "ledger/table/table.h"

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

constexpr std::string_view kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Where a part's root element ends, to add children before its end tag.
struct RootEnd {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0 when the root is written <Root …/>
  std::uint64_t startTagEnd = 0;
  std::string qualifiedName;
  std::string prefix;
};

// Parses a part held in memory, calling `start` for each element with its depth, and notes
// where its root ends.
class PartReader final : public XmlHandler {
 public:
  using Start = std::function<void(const XmlName&, const char**, int depth, XmlParser&)>;
  using End = std::function<void(const XmlName&, int depth, XmlParser&)>;

  PartReader(std::string_view xml, const std::string& part, Start start, End end = nullptr)
      : start_(std::move(start)),
        end_(std::move(end)),
        parser_(part, FileKind::kWorkbook, *this, kMainNamespaces) {
    parser_.Feed(xml, true);
  }
  const RootEnd& root() const noexcept { return root_; }

 private:
  void OnStart(const XmlName& name, const char** attributes) override {
    ++depth_;
    if (depth_ == 1) {
      root_.prefix = name.prefix;
      root_.qualifiedName = name.prefix.empty()
                                ? std::string(name.local)
                                : std::string(name.prefix) + ':' + std::string(name.local);
      root_.startTagEnd = parser_.EventOffset() + parser_.EventLength();
    }
    start_(name, attributes, depth_, parser_);
  }
  void OnEnd(const XmlName& name) override {
    if (end_) {
      end_(name, depth_, parser_);
    }
    if (depth_ == 1) {
      root_.offset = parser_.EventOffset();
      root_.length = parser_.EventLength();
    }
    --depth_;
  }
  void OnText(std::string_view) override {}

  Start start_;
  End end_;
  int depth_ = 0;
  RootEnd root_;
  XmlParser parser_;
};

// The part with `content(prefix)` added as the root element's last children.
std::string InsertAtRootEnd(std::string_view xml, const std::string& part,
                            const std::function<std::string(const std::string& prefix)>& content) {
  const PartReader reader(xml, part, [](const XmlName&, const char**, int, XmlParser&) {});
  const RootEnd& root = reader.root();
  const std::string added = content(root.prefix.empty() ? root.prefix : root.prefix + ':');
  std::string out;
  if (root.length == 0) {
    // <Types …/> becomes <Types …>…</Types>.
    std::string_view tag = xml.substr(0, static_cast<std::size_t>(root.startTagEnd));
    tag.remove_suffix(2);
    out.append(tag).append(">").append(added).append("</" + root.qualifiedName + ">");
    out.append(xml.substr(static_cast<std::size_t>(root.startTagEnd)));
    return out;
  }
  out.append(xml.substr(0, static_cast<std::size_t>(root.offset)));
  out += added;
  out.append(xml.substr(static_cast<std::size_t>(root.offset)));
  return out;
}

// The part without the root's children that `matches` picks (by their local name and
// attributes), each from its start tag to its end.
std::string RemoveRootChildren(
    std::string_view xml, const std::string& part,
    const std::function<bool(std::string_view local, const char** attributes)>& matches) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> removed;
  std::optional<std::uint64_t> begin, tagEnd;
  PartReader(
      xml, part,
      [&](const XmlName& name, const char** attributes, int depth, XmlParser& parser) {
        if (depth == 2 && matches(name.local, attributes)) {
          begin = parser.EventOffset();
          tagEnd = *begin + parser.EventLength();
        }
      },
      [&](const XmlName&, int depth, XmlParser& parser) {
        if (depth == 2 && begin) {
          const std::uint64_t end =
              parser.EventLength() == 0 ? *tagEnd : parser.EventOffset() + parser.EventLength();
          removed.emplace_back(*begin, end);
          begin.reset();
        }
      });
  std::string out;
  std::uint64_t copied = 0;
  for (const auto& [from, to] : removed) {
    out.append(
        xml.substr(static_cast<std::size_t>(copied), static_cast<std::size_t>(from - copied)));
    copied = to;
  }
  out.append(xml.substr(static_cast<std::size_t>(copied)));
  return out;
}

std::string Attribute(std::string_view name, std::string_view value) {
  std::string text = " ";
  text.append(name).append("=\"");
  AppendEscaped(text, value);
  return text + "\"";
}

}  // namespace

std::string RelationshipsPartOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

std::optional<std::string> ResolveTarget(std::string_view sourcePart,
                                         const Relationship& relationship) {
  if (relationship.external) {
    return std::nullopt;
  }
  std::string_view target = relationship.target;
  std::vector<std::string_view> segments;
  if (!target.empty() && target.front() == '/') {
    target.remove_prefix(1);
  } else {
    std::string_view folder = sourcePart.substr(0, sourcePart.rfind('/') + 1);
    while (!folder.empty()) {
      const std::size_t slash = folder.find('/');
      segments.push_back(folder.substr(0, slash));
      folder.remove_prefix(slash + 1);
    }
  }
  while (!target.empty()) {
    const std::size_t slash = target.find('/');
    const std::string_view segment = target.substr(0, slash);
    target.remove_prefix(slash == std::string_view::npos ? target.size() : slash + 1);
    if (segment == "..") {
      if (segments.empty()) {
        return std::nullopt;
      }
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
  }
  if (segments.empty()) {
    return std::nullopt;
  }
  std::string name;
  for (const std::string_view segment : segments) {
    name.append(name.empty() ? "" : "/").append(segment);
  }
  return name;
}

bool HasType(const Relationship& relationship, std::string_view last) noexcept {
  const std::string_view type = relationship.type;
  return type.size() > last.size() && type.substr(type.size() - last.size()) == last &&
         type[type.size() - last.size() - 1] == '/';
}

std::vector<Relationship> ReadRelationships(std::string_view xml, const std::string& part) {
  std::vector<Relationship> relationships;
  PartReader(xml, part, [&](const XmlName& name, const char** attributes, int depth, XmlParser&) {
    if (depth != 2 || name.local != "Relationship" || name.uri != kPackageRelationshipsNamespace) {
      return;
    }
    Relationship relationship;
    const char* id = FindAttribute(attributes, "Id");
    const char* type = FindAttribute(attributes, "Type");
    const char* target = FindAttribute(attributes, "Target");
    const char* mode = FindAttribute(attributes, "TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) {
      return;
    }
    relationships.push_back(
        Relationship{id, type, target, mode != nullptr && std::string_view(mode) == "External"});
  });
  return relationships;
}

WorkbookInfo ReadWorkbook(std::string_view xml, const std::string& part) {
  WorkbookInfo info;
  bool isWorkbook = false;
  bool inSheets = false;
  bool firstView = true;
  std::uint64_t sheetStartEnd = 0;
  const auto start = [&](const XmlName& name, const char** attributes, int depth,
                         XmlParser& parser) {
    if (!IsMainNamespace(name.uri)) {
      return;
    }
    if (depth == 1) {
      isWorkbook = name.local == "workbook";
      info.strict = name.uri != kMainTransitionalNamespace;
    } else if (depth == 2) {
      inSheets = name.local == "sheets";
      if (name.local == "calcPr") {
        const char* full = FindAttribute(attributes, "fullCalcOnLoad");
        info.fullCalcOnLoad = full != nullptr && ParseBoolean(full).value_or(false);
      }
    } else if (depth == 3 && inSheets && name.local == "sheet") {
      SheetEntry sheet;
      std::string_view prefix;
      const char* sheetName = FindAttribute(attributes, "name");
      const char* id = parser.FindAttribute(attributes, IsRelationshipsNamespace, "id", &prefix);
      const char* sheetId = FindAttribute(attributes, "sheetId");
      sheet.name = sheetName != nullptr ? sheetName : "";
      sheet.relationshipId = id != nullptr ? id : "";
      sheet.sheetId = sheetId != nullptr ? ParseUnsigned(sheetId).value_or(0) : 0;
      // The namespaces a sibling may use without declaring them: the ones declared around the
      // sheets, not on a sheet itself.
      if (IsMainNamespace(parser.InheritedNamespace(name.prefix))) {
        info.mainPrefixInScope = std::string(name.prefix);
      } else if (!info.mainPrefixInScope && IsMainNamespace(parser.InheritedNamespace({}))) {
        info.mainPrefixInScope = std::string();
      }
      if (id != nullptr && IsRelationshipsNamespace(parser.InheritedNamespace(prefix))) {
        info.relationshipsPrefixInScope = std::string(prefix);
      }
      sheetStartEnd = parser.EventOffset() + parser.EventLength();
      info.sheets.push_back(std::move(sheet));
    } else if (depth == 3 && (name.local == "workbookView" || name.local == "definedName")) {
      const bool view = name.local == "workbookView";
      for (const char* attribute : {"activeTab", "firstSheet", "localSheetId"}) {
        const char* value = FindAttribute(attributes, attribute);
        const auto position = value != nullptr ? ParseUnsigned(value) : std::nullopt;
        if (!position || (view == (std::string_view(attribute) == "localSheetId"))) {
          continue;
        }
        if (view && firstView && std::string_view(attribute) == "activeTab") {
          info.activeTab = static_cast<std::size_t>(std::min<std::uint64_t>(*position, SIZE_MAX));
        }
        info.positions.push_back(
            {parser.EventOffset(), parser.EventLength(), attribute, *position});
      }
      firstView = firstView && !view;
    }
  };
  const auto end = [&](const XmlName& name, int depth, XmlParser& parser) {
    if (depth == 3 && inSheets && name.local == "sheet" && IsMainNamespace(name.uri)) {
      info.sheets.back().elementEnd =
          parser.EventLength() == 0 ? sheetStartEnd : parser.EventOffset() + parser.EventLength();
    }
  };
  PartReader(xml, part, start, end);
  if (!isWorkbook) {
    throw LedgerError(Failure::kNotAPackageOfItsKind,
                      {.part = part, .format = FileKind::kWorkbook});
  }
  if (info.activeTab >= info.sheets.size()) {
    info.activeTab = 0;
  }
  return info;
}

std::string InsertSheet(std::string_view xml, const WorkbookInfo& info, std::size_t after,
                        std::string_view name, std::uint64_t sheetId,
                        std::string_view relationshipId) {
  struct Edit {
    std::uint64_t offset, length;
    std::string text;
  };
  std::vector<Edit> edits;
  // The new sheet uses the prefixes declared around the sheets, and declares on itself the
  // namespaces that are not: openpyxl, for one, declares the relationships prefix on each
  // <sheet>, where a sibling cannot see it.
  const std::string_view main = info.strict ? kMainStrictNamespace : kMainTransitionalNamespace;
  const std::string_view relationships =
      info.strict ? kRelationshipsStrictNamespace : kRelationshipsTransitionalNamespace;
  std::string sheet = "<";
  if (info.mainPrefixInScope && !info.mainPrefixInScope->empty()) {
    sheet += *info.mainPrefixInScope + ':';
  }
  sheet += "sheet";
  if (!info.mainPrefixInScope) {
    sheet += Attribute("xmlns", main);
  }
  sheet += Attribute("name", name) + Attribute("sheetId", std::to_string(sheetId));
  if (info.relationshipsPrefixInScope) {
    sheet += Attribute(*info.relationshipsPrefixInScope + ":id", relationshipId);
  } else {
    const std::string prefix = info.mainPrefixInScope == "r" ? "rel" : "r";
    sheet += Attribute("xmlns:" + prefix, relationships);
    sheet += Attribute(prefix + ":id", relationshipId);
  }
  sheet += "/>";
  edits.push_back(Edit{info.sheets[after].elementEnd, 0, std::move(sheet)});
  // Each tag that counts sheets after the new one, with those counts moved on by one.
  for (std::size_t i = 0; i < info.positions.size();) {
    const SheetPosition& first = info.positions[i];
    std::string tag(xml.substr(static_cast<std::size_t>(first.tagOffset),
                               static_cast<std::size_t>(first.tagLength)));
    bool changed = false;
    for (; i < info.positions.size() && info.positions[i].tagOffset == first.tagOffset; ++i) {
      const SheetPosition& position = info.positions[i];
      const auto value = FindAttributeValue(tag, position.attribute);
      if (value && position.position > after) {
        tag.replace(value->first, value->second, std::to_string(position.position + 1));
        changed = true;
      }
    }
    if (changed) {
      edits.push_back(Edit{first.tagOffset, first.tagLength, std::move(tag)});
    }
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
  std::string out;
  std::uint64_t copied = 0;
  for (const Edit& edit : edits) {
    out.append(xml.substr(static_cast<std::size_t>(copied),
                          static_cast<std::size_t>(edit.offset - copied)));
    out += edit.text;
    copied = edit.offset + edit.length;
  }
  out.append(xml.substr(static_cast<std::size_t>(copied)));
  return out;
}

std::string AddRelationship(std::string_view xml, const std::string& part, std::string_view id,
                            std::string_view type, std::string_view target) {
  return InsertAtRootEnd(xml, part, [&](const std::string& p) {
    return "<" + p + "Relationship" + Attribute("Id", id) + Attribute("Type", type) +
           Attribute("Target", target) + "/>";
  });
}

std::string RemoveRelationship(std::string_view xml, const std::string& part, std::string_view id) {
  return RemoveRootChildren(xml, part, [&](std::string_view local, const char** attributes) {
    const char* value = FindAttribute(attributes, "Id");
    return local == "Relationship" && value != nullptr && id == value;
  });
}

std::string RemoveOverride(std::string_view xml, std::string_view partName) {
  return RemoveRootChildren(
      xml, std::string(kContentTypesPart), [&](std::string_view local, const char** attributes) {
        const char* value = FindAttribute(attributes, "PartName");
        return local == "Override" && value != nullptr && std::string_view(value) == partName;
      });
}

std::string AddOverride(std::string_view xml, std::string_view partName,
                        std::string_view contentType) {
  return InsertAtRootEnd(xml, std::string(kContentTypesPart), [&](const std::string& p) {
    return "<" + p + "Override" + Attribute("PartName", partName) +
           Attribute("ContentType", contentType) + "/>";
  });
}

}  // namespace quorvane::ledger::xlsx
