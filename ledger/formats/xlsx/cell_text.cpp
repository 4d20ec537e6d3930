#include "ledger/formats/xlsx/cell_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ledger/package/xml_parser.h"

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The code unit of an escape "_xHHHH_" at the start of `text`, or -1.
long EscapeAt(std::string_view text) noexcept {
  if (text.size() < 7 || text[0] != '_' || text[1] != 'x' || text[6] != '_') {
    return -1;
  }
  long unit = 0;
  for (std::size_t i = 2; i < 6; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) {
      return -1;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::optional<CellReference> ParseCellReference(std::string_view text) noexcept {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
  }
  std::size_t column = 0;
  const std::size_t lettersStart = i;
  for (; i < text.size() && i - lettersStart < 4; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    if (c < 'A' || c > 'Z') {
      break;
    }
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
  }
  if (i == lettersStart || column > kMaxColumns) {
    return std::nullopt;
  }
  if (i < text.size() && text[i] == '$') {
    ++i;
  }
  std::uint64_t row = 0;
  const std::size_t digitsStart = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digitsStart < 8; ++i) {
    row = row * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i != text.size() || row > kMaxRows || (i > digitsStart && row == 0)) {
    return std::nullopt;
  }
  return CellReference{column - 1, row};
}

std::optional<CellRange> ParseRange(std::string_view text) noexcept {
  const std::size_t colon = text.find(':');
  const auto first = ParseCellReference(text.substr(0, colon));
  if (!first) {
    return std::nullopt;
  }
  if (colon == std::string_view::npos) {
    return CellRange{*first, *first};
  }
  const auto last = ParseCellReference(text.substr(colon + 1));
  if (!last) {
    return std::nullopt;
  }
  return CellRange{*first, *last};
}

void AppendColumnName(std::string& out, std::size_t column) {
  char letters[4];
  std::size_t count = 0;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
    letters[count++] = static_cast<char>('A' + (n - 1) % 26);
  }
  while (count > 0) {
    out += letters[--count];
  }
}

std::string CellName(std::size_t column, std::uint64_t row) {
  std::string name;
  AppendColumnName(name, column);
  name += std::to_string(row);
  return name;
}

void AppendUnescapedCellText(std::string& out, std::string_view stored) {
  for (std::size_t i = 0; i < stored.size();) {
    const std::size_t underscore = stored.find('_', i);
    if (underscore == std::string_view::npos) {
      out.append(stored, i);
      return;
    }
    out.append(stored, i, underscore - i);
    const long unit = EscapeAt(stored.substr(underscore));
    if (unit < 0 || (unit >= 0xD800 && unit <= 0xDFFF)) {
      out += '_';
      i = underscore + 1;
    } else {
      AppendUtf8(out, static_cast<unsigned long>(unit));
      i = underscore + 7;
    }
  }
}

namespace {

// The characters XML 1.0 cannot hold besides the C0 controls (and DEL, which spreadsheets
// escape too): U+FFFE and U+FFFF, EF BF BE and EF BF BF in UTF-8. Surrogates never reach here:
// the texts come from UTF-8 that the parser checked, or are the program's own.
bool IsNonCharacterAt(std::string_view text, std::size_t i) noexcept {
  return static_cast<unsigned char>(text[i]) == 0xEF && i + 2 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
}

bool IsControl(unsigned char byte) noexcept {
  return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
}

void AppendHexEscape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kHex[(unit >> shift) & 0xF];
  }
  out += '_';
}

}  // namespace

void AppendCellText(std::string& out, std::string_view text) {
  // Most texts (the 明细 of every row among them) hold no control character, no "_" and no
  // U+FFFE or U+FFFF: only XML's own escapes apply then. The bytes that may start one of those
  // are found by a table, a byte at a time; 0xEF starts common full-width punctuation too.
  static constexpr auto kNotices = [] {
    std::array<std::uint8_t, 256> notices{};
    for (int byte = 0; byte < 0x20; ++byte) {
      notices[static_cast<std::size_t>(byte)] = byte == '\t' || byte == '\n' ? 0 : 1;
    }
    notices[0x7F] = notices['_'] = 1;
    notices[0xEF] = 2;
    return notices;
  }();
  bool plain = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t notice = kNotices[static_cast<unsigned char>(text[i])];
    if (notice != 0 && (notice == 1 || IsNonCharacterAt(text, i))) [[unlikely]] {
      plain = false;
      break;
    }
  }
  if (plain) {
    AppendEscaped(out, text);
    return;
  }
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsControl(byte)) {
      AppendHexEscape(escaped, byte);
    } else if (IsNonCharacterAt(text, i)) {
      AppendHexEscape(escaped, 0xFFFEu | (static_cast<unsigned char>(text[i + 2]) & 1u));
      i += 2;
    } else {
      if (byte == '_' && EscapeAt(text.substr(i)) >= 0) {
        escaped += "_x005F";
      }
      escaped += text[i];
    }
  }
  AppendEscaped(out, escaped);
}

}  // namespace quorvane::ledger::xlsx
