#include "ledger/package/xml_parser.h"

#include <expat.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "ledger/text/failure.h"

namespace quorvane::ledger::package {
namespace {

XML_Parser Parser(void* parser) {
  return static_cast<XML_Parser>(parser);
}

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// A qualified name's prefix and local part: "x:row" -> "x", "row".
std::pair<std::string_view, std::string_view> SplitQualifiedName(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) {
    return {{}, name};
  }
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// The prefix an attribute declares a namespace for ("" for xmlns itself), or nothing when the
// attribute declares none.
std::optional<std::string_view> DeclaredPrefix(const char* attribute) {
  if (attribute[0] != 'x' || std::strncmp(attribute, "xmlns", 5) != 0) {
    return std::nullopt;
  }
  if (attribute[5] == '\0') {
    return std::string_view();
  }
  if (attribute[5] == ':') {
    return std::string_view(attribute + 6);
  }
  return std::nullopt;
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

const char* FindAttribute(const char** attributes, std::string_view local) noexcept {
  for (; *attributes != nullptr; attributes += 2) {
    if (local == attributes[0]) {
      return attributes[1];
    }
  }
  return nullptr;
}

namespace {

bool IsXmlSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// expat's memory, counted for each parser: every block expat takes carries its size and the
// counter of the parser it was taken for, and a parser whose blocks would pass
// kMaxParserMemory is refused the block, which expat reports as memory exhausted. Its buffers
// and its tables of element and attribute names (which keep every name a part uses until the
// parse ends) are thus bounded however the part is written. expat's memory functions are
// given no context: the parser being created or fed on this thread is.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
  XmlParser::MemoryCounter* counter;
};

thread_local XmlParser::MemoryCounter* tCurrentCounter = nullptr;

// Sets the parser whose memory expat takes while it lives.
class CountedFor {
 public:
  explicit CountedFor(XmlParser::MemoryCounter& counter)
      : previous_(std::exchange(tCurrentCounter, &counter)) {}
  CountedFor(const CountedFor&) = delete;
  CountedFor& operator=(const CountedFor&) = delete;
  ~CountedFor() { tCurrentCounter = previous_; }

 private:
  XmlParser::MemoryCounter* previous_;
};

BlockHeader* HeaderOf(void* block) {
  return static_cast<BlockHeader*>(block) - 1;
}

void* CountedMalloc(std::size_t size) {
  XmlParser::MemoryCounter* counter = tCurrentCounter;
  if (counter != nullptr && counter->used + size > kMaxParserMemory) {
    counter->exhausted = true;
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) {
    return nullptr;
  }
  *header = {size, counter};
  if (counter != nullptr) {
    counter->used += size;
  }
  return header + 1;
}

void CountedFree(void* block) {
  if (block == nullptr) {
    return;
  }
  BlockHeader* header = HeaderOf(block);
  if (header->counter != nullptr) {
    header->counter->used -= header->size;
  }
  std::free(header);
}

void* CountedRealloc(void* block, std::size_t size) {
  if (block == nullptr) {
    return CountedMalloc(size);
  }
  const BlockHeader old = *HeaderOf(block);
  if (old.counter != nullptr && old.counter->used - old.size + size > kMaxParserMemory) {
    old.counter->exhausted = true;
    return nullptr;
  }
  auto* header =
      static_cast<BlockHeader*>(std::realloc(HeaderOf(block), sizeof(BlockHeader) + size));
  if (header == nullptr) {
    return nullptr;
  }
  header->size = size;
  if (old.counter != nullptr) {
    old.counter->used = old.counter->used - old.size + size;
  }
  return header + 1;
}

constexpr XML_Memory_Handling_Suite kCountedMemory = {CountedMalloc, CountedRealloc, CountedFree};

// expat 2.6, and Debian's updates of 2.5, put off parsing a token that is not yet complete
// until much more input has come, to spare a huge token being parsed again and again. A token
// here is bounded (kMaxMarkupBytes), and a parse put off holds back the events by which that
// bound is kept: the parser reads as it comes. The call exists only in those versions; where
// it does not, this template stands in for it, and where it does, overload resolution prefers
// expat's own (found through its parser's type).
namespace without_deferral {
template <typename Parser>
XML_Bool XML_SetReparseDeferralEnabled(Parser /*parser*/, XML_Bool /*enabled*/) {
  return XML_FALSE;
}
}  // namespace without_deferral

void ParseAsItComes(XML_Parser parser) {
  using namespace without_deferral;
  XML_SetReparseDeferralEnabled(parser, XML_FALSE);
}

}  // namespace

std::string_view TrimmedXmlSpace(std::string_view value) noexcept {
  while (!value.empty() && IsXmlSpace(value.front())) {
    value.remove_prefix(1);
  }
  while (!value.empty() && IsXmlSpace(value.back())) {
    value.remove_suffix(1);
  }
  return value;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view value) noexcept {
  value = TrimmedXmlSpace(value);
  if (!value.empty() && value.front() == '+') {
    value.remove_prefix(1);
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
    return std::nullopt;
  }
  return number;
}

std::optional<bool> ParseBoolean(std::string_view value) noexcept {
  value = TrimmedXmlSpace(value);
  if (value == "1" || value == "true") {
    return true;
  }
  if (value == "0" || value == "false") {
    return false;
  }
  return std::nullopt;
}

std::string_view XmlParser::InheritedNamespace(std::string_view prefix) const noexcept {
  if (prefix == "xml") {
    return kXmlNamespace;
  }
  std::size_t end = bindings_.size();
  if (!scopes_.empty() && scopes_.back().depth == depth_) {
    end = scopes_.back().bindings;
  }
  for (std::size_t i = end; i-- > 0;) {
    if (bindings_[i].prefix == prefix) {
      return bindings_[i].uri;
    }
  }
  return {};
}

const char* XmlParser::FindAttribute(const char** attributes, bool (*inNamespace)(std::string_view),
                                     std::string_view local,
                                     std::string_view* prefix) const noexcept {
  for (; *attributes != nullptr; attributes += 2) {
    const auto [attributePrefix, attributeLocal] = SplitQualifiedName(attributes[0]);
    // An attribute without a prefix is in no namespace, whatever the default one is.
    if (attributeLocal == local && !attributePrefix.empty() &&
        inNamespace(Namespace(attributePrefix))) {
      if (prefix != nullptr) {
        *prefix = attributePrefix;
      }
      return attributes[1];
    }
  }
  return nullptr;
}

std::string_view XmlParser::Namespace(std::string_view prefix) const noexcept {
  // Every element of a sheet has the same prefix (mostly none): the last answer is kept until
  // the declarations change.
  if (cachedValid_ && prefix == cachedPrefix_) {
    return cachedUri_;
  }
  std::string_view uri = prefix == "xml" ? kXmlNamespace : std::string_view();
  for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
    if (binding->prefix == prefix) {
      uri = binding->uri;
      break;
    }
  }
  // A known namespace as the caller's own view of it.
  for (const std::string_view known : known_) {
    if (uri == known) {
      uri = known;
      break;
    }
  }
  cachedPrefix_.assign(prefix);
  cachedUri_ = uri;
  cachedValid_ = true;
  return uri;
}

XmlName XmlParser::Name(const char* qualifiedName) const noexcept {
  // One pass over the name: its colon, if any, and its end.
  const char* colon = nullptr;
  const char* end = qualifiedName;
  for (; *end != '\0'; ++end) {
    if (*end == ':' && colon == nullptr) {
      colon = end;
    }
  }
  if (colon == nullptr) {
    return {Namespace({}),
            std::string_view(qualifiedName, static_cast<std::size_t>(end - qualifiedName)),
            {}};
  }
  const std::string_view prefix(qualifiedName, static_cast<std::size_t>(colon - qualifiedName));
  return {Namespace(prefix), std::string_view(colon + 1, static_cast<std::size_t>(end - colon - 1)),
          prefix};
}

FailureData XmlParser::Failing(std::uint64_t limit, std::string text) const {
  FailureData data;
  data.format = kind_;
  data.part = part_;
  data.limit = limit;
  data.text = std::move(text);
  return data;
}

XmlParser::XmlParser(std::string part, FileKind kind, XmlHandler& handler,
                     std::span<const std::string_view> known)
    : part_(std::move(part)),
      kind_(kind),
      handler_(handler),
      known_(known),
      // UTF-8 whatever the document declares: the declaration handler refuses the others. The
      // namespaces are resolved here rather than by expat, which is markedly faster on a sheet
      // of millions of elements, whose declarations are all on its root.
      parser_(nullptr) {
  {
    const CountedFor counted(memory_);
    parser_ = XML_ParserCreate_MM("UTF-8", &kCountedMemory, nullptr);
  }
  if (parser_ == nullptr) {
    throw std::bad_alloc();
  }
  XML_Parser parser = Parser(parser_);
  ParseAsItComes(parser);
  XML_SetUserData(parser, this);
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
    parser.NoteEvent(true);
    if (++parser.depth_ > kMaxElementDepth) {
      throw LedgerError(Failure::kNestedTooDeep, parser.Failing(kMaxElementDepth));
    }
    for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
      if (const auto prefix = DeclaredPrefix(attribute[0])) {
        if (parser.scopes_.empty() || parser.scopes_.back().depth != parser.depth_) {
          parser.scopes_.push_back({parser.depth_, parser.bindings_.size()});
        }
        parser.bindings_.push_back({std::string(*prefix), std::string(attribute[1])});
        parser.bindingBytes_ += parser.bindings_.back().prefix.size() +
                                parser.bindings_.back().uri.size() + sizeof(Binding);
        if (parser.bindingBytes_ > kMaxNamespaceBytes) {
          throw LedgerError(Failure::kPartTooComplex, parser.Failing(kMaxNamespaceBytes));
        }
        parser.cachedValid_ = false;
      }
    }
    parser.handler_.OnStart(parser.Name(name), attributes);
  } catch (...) {
    parser.Abort(std::current_exception());
  }
}

void XmlParser::EndElement(void* self, const char* name) {
  auto& parser = *static_cast<XmlParser*>(self);
  try {
    parser.NoteEvent(true);
    parser.handler_.OnEnd(parser.Name(name));
    if (!parser.scopes_.empty() && parser.scopes_.back().depth == parser.depth_) {
      for (std::size_t i = parser.scopes_.back().bindings; i < parser.bindings_.size(); ++i) {
        parser.bindingBytes_ -=
            parser.bindings_[i].prefix.size() + parser.bindings_[i].uri.size() + sizeof(Binding);
      }
      parser.bindings_.resize(parser.scopes_.back().bindings);
      parser.scopes_.pop_back();
      parser.cachedValid_ = false;
    }
    --parser.depth_;
  } catch (...) {
    parser.Abort(std::current_exception());
  }
}

void XmlParser::Text(void* self, const char* text, int length) {
  auto& parser = *static_cast<XmlParser*>(self);
  try {
    parser.NoteEvent(false);
    parser.handler_.OnText(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (...) {
    parser.Abort(std::current_exception());
  }
}

void XmlParser::Doctype(void* self, const char*, const char*, const char*, int) {
  auto& parser = *static_cast<XmlParser*>(self);
  parser.Abort(std::make_exception_ptr(LedgerError(Failure::kDocumentType, parser.Failing())));
}

void XmlParser::EntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                  const char*, const char*, const char*) {
  Doctype(self, nullptr, nullptr, nullptr, 0);
}

void XmlParser::Declaration(void* self, const char*, const char* encoding, int) {
  auto& parser = *static_cast<XmlParser*>(self);
  if (encoding != nullptr && !EqualsIgnoringAsciiCase(encoding, "UTF-8")) {
    parser.Abort(
        std::make_exception_ptr(LedgerError(Failure::kNotUtf8, parser.Failing(0, encoding))));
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
    if (memory_.exhausted) {
      throw LedgerError(Failure::kPartTooComplex, Failing(kMaxParserMemory));
    }
    FailureData data = Failing(0, XML_ErrorString(XML_GetErrorCode(parser)));
    data.row = XML_GetCurrentLineNumber(parser);
    throw LedgerError(Failure::kNotWellFormed, std::move(data));
  }
  return Status::kDone;
}

void XmlParser::NoteEvent(bool endsATag) {
  ++events_;
  if (quietBytes_ != 0 && endsATag &&
      static_cast<std::size_t>(XML_GetCurrentByteCount(Parser(parser_))) > kMaxMarkupBytes) {
    throw LedgerError(Failure::kMarkupTooLong, Failing(kMaxMarkupBytes));
  }
}

XmlParser::Status XmlParser::Feed(std::string_view bytes, bool last) {
  const std::uint64_t before = events_;
  int result = 0;
  {
    const CountedFor counted(memory_);
    result = XML_Parse(Parser(parser_), bytes.data(), static_cast<int>(bytes.size()),
                       last ? XML_TRUE : XML_FALSE);
  }
  const Status status = Check(result);
  quietBytes_ = events_ == before ? quietBytes_ + bytes.size() : 0;
  if (quietBytes_ > kMaxMarkupBytes) {
    throw LedgerError(Failure::kMarkupTooLong, Failing(kMaxMarkupBytes));
  }
  return status;
}

XmlParser::Status XmlParser::Resume() {
  int result = 0;
  {
    const CountedFor counted(memory_);
    result = XML_ResumeParser(Parser(parser_));
  }
  return Check(result);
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
  // The bytes that need an entity; every other byte goes out as it is, a run at a time.
  static constexpr auto kEntities = [] {
    std::array<const char*, 256> entities{};
    entities['&'] = "&amp;";
    entities['<'] = "&lt;";
    entities['>'] = "&gt;";
    entities['"'] = "&quot;";
    entities['\r'] = "&#13;";
    entities['\n'] = "&#10;";
    entities['\t'] = "&#9;";
    return entities;
  }();
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* const entity = kEntities[static_cast<unsigned char>(text[i])];
    if (entity == nullptr) [[likely]] {
      continue;
    }
    out.append(text, plain, i - plain);
    out += entity;
    plain = i + 1;
  }
  out.append(text, plain);
}

}  // namespace quorvane::ledger::package
