#include "ledger/workbook/xml_parser.h"

#include <expat.h>

#include <cstring>
#include <new>
#include <utility>

#include "ledger/table.h"

namespace quorvane::ledger::workbook {
namespace {

// Between the parts of a name that expat reports with namespaces: a character no name has.
constexpr char kSeparator = '\x01';

XML_Parser Parser(void* parser) {
  return static_cast<XML_Parser>(parser);
}

constexpr std::string_view kMainTransitional =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kMainStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// Splits "uri\x01local\x01prefix" in one pass over it. Nearly every name of a sheet is in the
// main namespace, whose URI is recognised without scanning for its end: the split runs for
// every element of a sheet of millions.
XmlName SplitName(const char* name) {
  XmlName split;
  const char* local = nullptr;
  for (const std::string_view uri : {kMainTransitional, kMainStrict}) {
    if (std::strncmp(name, uri.data(), uri.size()) == 0 && name[uri.size()] == kSeparator) {
      split.uri = uri;
      local = name + uri.size() + 1;
      break;
    }
  }
  if (local == nullptr) {
    const char* separator = std::strchr(name, kSeparator);
    if (separator == nullptr) {
      split.local = name;
      return split;
    }
    split.uri = std::string_view(name, static_cast<std::size_t>(separator - name));
    local = separator + 1;
  }
  const char* end = local;
  while (*end != '\0' && *end != kSeparator) {
    ++end;
  }
  split.local = std::string_view(local, static_cast<std::size_t>(end - local));
  if (*end == kSeparator) {
    split.prefix = end + 1;
  }
  return split;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsMainNamespace(std::string_view uri) noexcept {
  return uri == kMainTransitional || uri == kMainStrict;
}

bool IsRelationshipsNamespace(std::string_view uri) noexcept {
  return uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
         uri == "http://purl.oclc.org/ooxml/officeDocument/relationships";
}

const char* FindAttribute(const char** attributes, std::string_view local) noexcept {
  for (; *attributes != nullptr; attributes += 2) {
    if (local == attributes[0]) {
      return attributes[1];
    }
  }
  return nullptr;
}

const char* FindAttribute(const char** attributes, bool (*inNamespace)(std::string_view),
                          std::string_view local, std::string_view* prefix) noexcept {
  for (; *attributes != nullptr; attributes += 2) {
    const XmlName name = SplitName(attributes[0]);
    if (name.local == local && inNamespace(name.uri)) {
      if (prefix != nullptr) {
        *prefix = name.prefix;
      }
      return attributes[1];
    }
  }
  return nullptr;
}

XmlParser::XmlParser(std::string part, XmlHandler& handler)
    : part_(std::move(part)),
      handler_(handler),
      // UTF-8 whatever the document declares: the declaration handler refuses the others.
      parser_(XML_ParserCreateNS("UTF-8", kSeparator)) {
  if (parser_ == nullptr) {
    throw std::bad_alloc();
  }
  XML_Parser parser = Parser(parser_);
  XML_SetUserData(parser, this);
  XML_SetReturnNSTriplet(parser, 1);
  XML_SetElementHandler(parser, StartElement, EndElement);
  XML_SetCharacterDataHandler(parser, Text);
  XML_SetStartDoctypeDeclHandler(parser, Doctype);
  XML_SetEntityDeclHandler(parser, EntityDeclaration);
  XML_SetXmlDeclHandler(parser, Declaration);
}

XmlParser::~XmlParser() {
  XML_ParserFree(Parser(parser_));
}

void XmlParser::Abort(std::exception_ptr error) noexcept {
  if (!error_) {
    error_ = std::move(error);
  }
  XML_StopParser(Parser(parser_), XML_FALSE);
}

void XmlParser::StartElement(void* self, const char* name, const char** attributes) {
  auto& parser = *static_cast<XmlParser*>(self);
  try {
    parser.handler_.OnStart(SplitName(name), attributes);
  } catch (...) {
    parser.Abort(std::current_exception());
  }
}

void XmlParser::EndElement(void* self, const char* name) {
  auto& parser = *static_cast<XmlParser*>(self);
  try {
    parser.handler_.OnEnd(SplitName(name));
  } catch (...) {
    parser.Abort(std::current_exception());
  }
}

void XmlParser::Text(void* self, const char* text, int length) {
  auto& parser = *static_cast<XmlParser*>(self);
  try {
    parser.handler_.OnText(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (...) {
    parser.Abort(std::current_exception());
  }
}

void XmlParser::Doctype(void* self, const char*, const char*, const char*, int) {
  auto& parser = *static_cast<XmlParser*>(self);
  parser.Abort(std::make_exception_ptr(
      LedgerError("工作簿里的“" + parser.part_ +
                  "”含有文档类型声明（DOCTYPE）。电子表格程序不会写它，为安全起见不读取这个文件")));
}

void XmlParser::EntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                  const char*, const char*, const char*) {
  Doctype(self, nullptr, nullptr, nullptr, 0);
}

void XmlParser::Declaration(void* self, const char*, const char* encoding, int) {
  auto& parser = *static_cast<XmlParser*>(self);
  if (encoding != nullptr && !EqualsIgnoringAsciiCase(encoding, "UTF-8")) {
    parser.Abort(std::make_exception_ptr(
        LedgerError("工作簿里的“" + parser.part_ + "”的编码是 " + std::string(encoding) +
                    "，不是 UTF-8。请用电子表格程序打开它，另存为 .xlsx 后再试")));
  }
}

XmlParser::Status XmlParser::Check(int status) {
  if (error_) {
    std::rethrow_exception(std::exchange(error_, nullptr));
  }
  if (status == XML_STATUS_SUSPENDED) {
    return Status::kSuspended;
  }
  if (status == XML_STATUS_ERROR) {
    XML_Parser parser = Parser(parser_);
    throw LedgerError("工作簿里的“" + part_ + "”不是格式正确的 XML（第 " +
                      std::to_string(XML_GetCurrentLineNumber(parser)) + " 行：" +
                      XML_ErrorString(XML_GetErrorCode(parser)) +
                      "）。请用电子表格程序打开它，另存为 .xlsx 后再试");
  }
  return Status::kDone;
}

XmlParser::Status XmlParser::Feed(std::string_view bytes, bool last) {
  return Check(XML_Parse(Parser(parser_), bytes.data(), static_cast<int>(bytes.size()),
                         last ? XML_TRUE : XML_FALSE));
}

XmlParser::Status XmlParser::Resume() {
  return Check(XML_ResumeParser(Parser(parser_)));
}

void XmlParser::Suspend() noexcept {
  XML_StopParser(Parser(parser_), XML_TRUE);
}

std::uint64_t XmlParser::EventOffset() const noexcept {
  return static_cast<std::uint64_t>(XML_GetCurrentByteIndex(Parser(parser_)));
}

std::size_t XmlParser::EventLength() const noexcept {
  return static_cast<std::size_t>(XML_GetCurrentByteCount(Parser(parser_)));
}

std::optional<std::pair<std::size_t, std::size_t>> FindAttributeValue(
    std::string_view tag, std::string_view name) noexcept {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 1;  // after "<"
  while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') {
    ++i;
  }
  for (;;) {
    while (i < tag.size() && isSpace(tag[i])) {
      ++i;
    }
    const std::size_t nameStart = i;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') {
      ++i;
    }
    if (i == nameStart) {
      return std::nullopt;  // the tag's end
    }
    const std::string_view attribute = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '=')) {
      ++i;
    }
    if (i >= tag.size()) {
      return std::nullopt;
    }
    const char quote = tag[i++];
    const std::size_t valueEnd = tag.find(quote, i);
    if (valueEnd == std::string_view::npos) {
      return std::nullopt;
    }
    if (attribute == name) {
      return std::pair{i, valueEnd - i};
    }
    i = valueEnd + 1;
  }
}

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\r':
        entity = "&#13;";
        break;
      case '\n':
        entity = "&#10;";
        break;
      case '\t':
        entity = "&#9;";
        break;
      default:
        continue;
    }
    out.append(text, plain, i - plain);
    out += entity;
    plain = i + 1;
  }
  out.append(text, plain);
}

}  // namespace quorvane::ledger::workbook
