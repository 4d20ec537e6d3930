#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/text/failure.h"

namespace quorvane::ledger::package {

// An element's or attribute's name as the parser reports it: its namespace, local name and
// the prefix it was written with ("x" of <x:row>), each empty when there is none.
struct XmlName {
  std::string_view uri;
  std::string_view local;
  std::string_view prefix;
};

// The receiver of a part's events. Handlers may throw: the parser stops and rethrows once it
// is out of the C library.
class XmlHandler {
 public:
  virtual void OnStart(const XmlName& name, const char** attributes) = 0;
  virtual void OnEnd(const XmlName& name) = 0;
  virtual void OnText(std::string_view text) = 0;

 protected:
  ~XmlHandler() = default;
};

// The value of an attribute without a namespace (r, t, s, name), or nullptr.
const char* FindAttribute(const char** attributes, std::string_view local) noexcept;

// Attribute values of XML Schema's number and boolean types as XML defines them: the parser has
// already replaced character references ("&#49;"), and white space around the value does not
// count (" 1" is 1). Nothing for any other text.
std::optional<std::uint64_t> ParseUnsigned(std::string_view value) noexcept;
std::optional<bool> ParseBoolean(std::string_view value) noexcept;
// A value without the XML white space around it (spaces, tabs, line breaks).
std::string_view TrimmedXmlSpace(std::string_view value) noexcept;

// Bounds that hold for every part, so that no part can take memory or time without end: how
// deeply elements nest (a sheet nests seven deep, extensions a few more), and how long one piece
// of markup (a tag, a comment) may run before the parser reports anything, which it holds whole.
inline constexpr int kMaxElementDepth = 256;
inline constexpr std::size_t kMaxMarkupBytes = std::size_t{8} << 20;
// And what a part may make the parser hold: expat's own memory (its buffer, which holds a
// piece of markup whole, and its tables of every element and attribute name the part uses),
// and the namespace declarations in scope. A tag up to kMaxMarkupBytes takes up to 32 MiB of
// it (the buffer grown to twice the tag, an attribute's value as long again): it is measured,
// and refused as such, within the bound.
inline constexpr std::size_t kMaxParserMemory = std::size_t{40} << 20;
inline constexpr std::size_t kMaxNamespaceBytes = std::size_t{1} << 20;

// A streaming parse of one part of the package with expat, in UTF-8 (a part declared in any
// other encoding is refused: the ledger sheet is written back by splicing its bytes). A
// document type declaration or an entity declaration is refused rather than expanded, and so
// is anything that is not well-formed; the errors (LedgerError) name the part and the line.
class XmlParser {
 public:
  // What expat holds for this parser, in bytes, and whether it was refused more.
  struct MemoryCounter {
    std::size_t used = 0;
    bool exhausted = false;
  };

  // `known` are namespaces that the handler compares often: a name in one of them is reported
  // with the very string_view given here, so that the handler can tell it by its data pointer
  // without comparing the text (a sheet has millions of elements).
  // `part` names the part and `kind` the kind of package, in the failures.
  XmlParser(std::string part, FileKind kind, XmlHandler& handler,
            std::span<const std::string_view> known = {});
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;
  ~XmlParser();

  enum class Status { kDone, kSuspended };
  // Parses the next bytes of the part (`last` with its final bytes). kSuspended when a handler
  // called Suspend: the rest of the bytes are parsed by Resume.
  Status Feed(std::string_view bytes, bool last);
  Status Resume();
  // From a handler: stops after the current event, to be resumed.
  void Suspend() noexcept;

  // In a handler: the offset of the current event's first byte from the start of the part, and
  // its length (0 for the end of an element written as <a/>).
  std::uint64_t EventOffset() const noexcept;
  std::size_t EventLength() const noexcept;
  const std::string& part() const noexcept { return part_; }

  // In a handler: the attribute of the current element with that local name in a namespace
  // that `inNamespace` accepts (r:id), or nullptr; its prefix is stored in `prefix` when given.
  const char* FindAttribute(const char** attributes, bool (*inNamespace)(std::string_view),
                            std::string_view local,
                            std::string_view* prefix = nullptr) const noexcept;
  // In a start handler: the namespace a prefix stands for around the current element, without
  // the declarations the element makes itself ("" for the default namespace; empty when none
  // is declared). What an element written beside this one may take as declared.
  std::string_view InheritedNamespace(std::string_view prefix) const noexcept;

 private:
  // The namespace a prefix stands for where the parse is ("" for the default one; empty when
  // none is declared), and an element's name with its namespace.
  std::string_view Namespace(std::string_view prefix) const noexcept;
  XmlName Name(const char* qualifiedName) const noexcept;

  static void StartElement(void* self, const char* name, const char** attributes);
  static void EndElement(void* self, const char* name);
  static void Text(void* self, const char* text, int length);
  static void Doctype(void* self, const char*, const char*, const char*, int);
  static void EntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                const char*, const char*, const char*);
  static void Declaration(void* self, const char*, const char* encoding, int);
  void Abort(std::exception_ptr error) noexcept;
  Status Check(int status);

  // Counts an event; one that ends a tag after reads that reported nothing refuses the tag
  // when it is longer than kMaxMarkupBytes.
  void NoteEvent(bool endsATag);
  // The data of a failure of this part.
  FailureData Failing(std::uint64_t limit = 0, std::string text = {}) const;

  MemoryCounter memory_;  // before parser_: expat's blocks are counted here until it is freed
  std::string part_;
  FileKind kind_;
  XmlHandler& handler_;
  std::span<const std::string_view> known_;
  void* parser_;
  std::exception_ptr error_;
  // The namespace declarations in scope, innermost last, and where each element that declares
  // some began them.
  struct Binding {
    std::string prefix, uri;
  };
  struct Scope {
    int depth;
    std::size_t bindings;
  };
  std::vector<Binding> bindings_;
  std::size_t bindingBytes_ = 0;
  std::vector<Scope> scopes_;
  int depth_ = 0;
  // Events reported so far, and bytes fed since a Feed last saw one: one piece of markup (a tag,
  // or a comment the parser skips) that long is being held whole by expat. A tag is measured
  // exactly when it ends: it can be longer than a few reads only after reads without events.
  std::uint64_t events_ = 0;
  std::uint64_t quietBytes_ = 0;
  // The last prefix resolved and its namespace, while the declarations stay as they were.
  mutable std::string cachedPrefix_;
  mutable std::string_view cachedUri_;
  mutable bool cachedValid_ = false;
};

// Where the value of the attribute `name` (as written, prefix included) lies in a start tag
// that the parser has accepted: its offset and length within `tag`, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> FindAttributeValue(
    std::string_view tag, std::string_view name) noexcept;

// Appends `text` escaped for XML character data and attribute values.
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace quorvane::ledger::package
