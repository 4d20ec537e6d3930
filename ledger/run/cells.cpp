#include "ledger/run/cells.h"

#include <cmath>
#include <cstdint>

#include "calc/numeric_text.h"

namespace quorvane::ledger {
namespace {

bool IsLetterS(char c) noexcept {
  return c == 'S' || c == 's';
}

Selection OneOf(std::string_view value, std::string_view first, std::string_view second) noexcept {
  if (value == first) {
    return Selection::kFirst;
  }
  if (value == second) {
    return Selection::kSecond;
  }
  return Selection::kUnknown;
}

Selection SalesLevel(std::string_view value) noexcept {
  // A level: S1 to S7.
  if (value.size() == 2 && IsLetterS(value[0]) && value[1] >= '1' && value[1] <= '7') {
    return value[1] <= '3' ? Selection::kFirst : Selection::kSecond;
  }
  // A band: S1-S3 or S4-S7.
  if (value.size() == 5 && IsLetterS(value[0]) && value[2] == '-' && IsLetterS(value[3])) {
    if (value[1] == '1' && value[4] == '3') {
      return Selection::kFirst;
    }
    if (value[1] == '4' && value[4] == '7') {
      return Selection::kSecond;
    }
  }
  return Selection::kUnknown;
}

// ---------------------------------------------------------------------------------------------
// Number cells
// ---------------------------------------------------------------------------------------------

// The characters a number cell may hold, each as the one class it reads as.
enum : int {
  kEnd = -1,
  kOther = -2,      // anything that does not read as itself in a number
  kSpace = ' ',     // ASCII white space, the ideographic space, the no-break space
  kExponent = 'e',  // e E d D and their full-width forms
  kYuan = 0x100,    // 元, after the number
  kCurrency,        // ￥ or ¥, before it
};

int AsciiClass(unsigned char c) noexcept {
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',') {
    return c;
  }
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
    return kExponent;
  }
  if (c == ' ' || (c >= '\t' && c <= '\r')) {
    return kSpace;
  }
  return kOther;
}

// The class of a character beyond ASCII, by its code point.
int WideClass(char32_t c) noexcept {
  if (c >= 0xFF10 && c <= 0xFF19) {
    return static_cast<int>('0' + (c - 0xFF10));
  }
  switch (c) {
    case 0xFF0B:
      return '+';
    case 0xFF0D:
      return '-';
    case 0xFF0E:
      return '.';
    case 0xFF25:
    case 0xFF45:
    case 0xFF24:
    case 0xFF44:
      return kExponent;
    case 0x3000:
    case 0x00A0:
      return kSpace;
    case 0x5143:
      return kYuan;
    case 0xFFE5:
    case 0x00A5:
      return kCurrency;
    default:
      return kOther;
  }
}

// Walks a cell one character at a time, giving each character's class.
class CellCharacters {
 public:
  CellCharacters(std::string_view text, Encoding encoding) noexcept
      : p_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(p_ + text.size()),
        gbk_(encoding == Encoding::kGbk) {}

  int Next() noexcept {
    if (p_ == end_) {
      return kEnd;
    }
    const unsigned char first = *p_++;
    if (first < 0x80) {
      return AsciiClass(first);
    }
    return gbk_ ? NextGbk(first) : NextUtf8(first);
  }

 private:
  int NextGbk(unsigned char lead) noexcept {
    if (lead == 0x80 || lead == 0xFF || p_ == end_) {
      return kOther;
    }
    const unsigned char trail = *p_++;
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      // The full-width forms of ASCII: the ones that read as themselves.
      const int ascii = AsciiClass(static_cast<unsigned char>(trail - 0x80));
      if (trail == 0xA4) {
        return kCurrency;  // ￥
      }
      return ascii == kSpace || ascii == ',' ? kOther : ascii;
    }
    if (lead == 0xA1 && trail == 0xA1) {
      return kSpace;
    }
    if (lead == 0xD4 && trail == 0xAA) {
      return kYuan;
    }
    return kOther;
  }

  int NextUtf8(unsigned char first) noexcept {
    int length = 0;
    char32_t c = 0;
    if (first >= 0xC2 && first <= 0xDF) {
      length = 2, c = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
      length = 3, c = first & 0x0Fu;
    } else {
      return kOther;  // a stray byte, or beyond the BMP, where nothing reads as a number
    }
    for (int i = 1; i < length; ++i) {
      if (p_ == end_ || (*p_ & 0xC0) != 0x80) {
        return kOther;
      }
      c = c << 6 | (*p_++ & 0x3Fu);
    }
    return WideClass(c);
  }

  const unsigned char* p_;
  const unsigned char* end_;
  bool gbk_;
};

// Written exponents beyond this give an infinity or a zero whatever the digits.
constexpr std::int64_t kExponentCap = 1'000'000'000;
// A value 0.d1d2... x 10^decade with d1 nonzero overflows for a decade above 309 and fits below
// it; at 309 only the conversion can tell.
constexpr std::int64_t kOverflowDecade = 309;

// The common cell: ASCII digits with at most one point, short enough that it cannot overflow.
bool IsPlainDecimal(std::string_view text) noexcept {
  if (text.empty() || text.size() > 300) {
    return false;
  }
  bool point = false;
  bool digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A number as a workbook stores it in a number cell: a sign, digits with at most one point, and
// an exponent E or e with its digits; nothing else (no currency sign, no full-width digits, no
// 1D3, no INF or NaN), as spreadsheets show anything else as no number.
bool IsStoredNumber(std::string_view text) noexcept {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
    }
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  std::size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    if (digits() == 0) {
      return false;
    }
  }
  return i == text.size();
}

// Reads the text by the number grammar of the doc comment in cells.h, writing the number's
// plain ASCII text into `out`: a point only with `decimalPoint`, commas grouping the digits only
// with `grouping`.
CellProblem ReadNumberText(std::string_view text, Encoding encoding, bool decimalPoint,
                           bool grouping, std::string& out) {
  out.clear();
  CellCharacters characters(text, encoding);
  int c = characters.Next();
  while (c == kSpace) {
    c = characters.Next();
  }
  if (c == kEnd) {
    return CellProblem::kEmpty;
  }
  if (c == '+' || c == '-') {
    if (c == '-') {
      out += '-';
    }
    c = characters.Next();
  }
  if (c == kCurrency) {
    c = characters.Next();
    while (c == kSpace) {
      c = characters.Next();
    }
  }

  // The integer digits, grouped by three when commas are allowed and present.
  std::size_t digits = 0;
  std::size_t integerDigits = 0;  // from the first nonzero one
  std::size_t zerosAfterPoint = 0;
  bool nonzero = false;
  const auto take = [&](int digit, bool integer) {
    out += static_cast<char>(digit);
    ++digits;
    if (digit != '0') {
      nonzero = true;
    }
    if (integer && nonzero) {
      ++integerDigits;
    } else if (!integer && !nonzero) {
      ++zerosAfterPoint;
    }
  };
  std::size_t group = 0;
  for (; c >= '0' && c <= '9'; c = characters.Next()) {
    take(c, true);
    ++group;
  }
  bool grouped = false;
  if (c == ',') {
    if (!grouping || group == 0 || group > 3) {
      return CellProblem::kNotRecognised;
    }
    grouped = true;
    while (c == ',') {
      group = 0;
      for (c = characters.Next(); c >= '0' && c <= '9'; c = characters.Next()) {
        take(c, true);
        ++group;
      }
      if (group != 3) {
        return CellProblem::kNotRecognised;
      }
    }
  }
  if (!decimalPoint && c == '.') {
    return CellProblem::kNotRecognised;
  }
  if (c == '.') {
    out += '.';
    for (c = characters.Next(); c >= '0' && c <= '9'; c = characters.Next()) {
      take(c, false);
    }
  }
  if (digits == 0) {
    return CellProblem::kNotRecognised;
  }
  std::int64_t exponent = 0;
  if (c == kExponent) {
    if (grouped) {
      return CellProblem::kNotRecognised;
    }
    out += 'e';
    c = characters.Next();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      out += static_cast<char>(c);
      c = characters.Next();
    }
    std::size_t exponentDigits = 0;
    for (; c >= '0' && c <= '9'; c = characters.Next()) {
      out += static_cast<char>(c);
      ++exponentDigits;
      if (exponent < kExponentCap) {
        exponent = exponent * 10 + (c - '0');
      }
    }
    if (exponentDigits == 0) {
      return CellProblem::kNotRecognised;
    }
    if (negative) {
      exponent = -exponent;
    }
  }
  while (c == kSpace) {
    c = characters.Next();
  }
  if (c == kYuan) {
    c = characters.Next();
    while (c == kSpace) {
      c = characters.Next();
    }
  }
  if (c != kEnd) {
    return CellProblem::kNotRecognised;
  }

  if (nonzero) {
    const std::int64_t decade = integerDigits > 0
                                    ? static_cast<std::int64_t>(integerDigits) + exponent
                                    : exponent - static_cast<std::int64_t>(zerosAfterPoint);
    if (decade > kOverflowDecade || (decade == kOverflowDecade && std::isinf(TextToNumber(out)))) {
      return CellProblem::kOutOfRange;
    }
  }
  return CellProblem::kNone;
}

// The selection a value (already trimmed) stands for in its column.
Selection Known(std::string_view value, Column column, const LedgerTexts& texts) noexcept {
  switch (column) {
    case Column::kPlatformType:
      return OneOf(value, texts.regular, texts.bigFour);
    case Column::kMessageType:
      return OneOf(value, texts.supermarket, texts.industry);
    case Column::kSalesLevel:
      return SalesLevel(value);
    case Column::kCustomerType:
      return OneOf(value, texts.newCustomer, texts.existingCustomer);
    default:
      return Selection::kUnknown;
  }
}

}  // namespace

Selection ReadSelection(const Cell& cell, Column column, const LedgerTexts& texts) noexcept {
  if (cell.kind != CellKind::kText) {
    return cell.kind == CellKind::kNumber && cell.text.empty() ? Selection::kNone
                                                               : Selection::kUnknown;
  }
  // Most cells hold a value exactly; only the others are trimmed.
  if (const Selection exact = Known(cell.text, column, texts); exact != Selection::kUnknown) {
    return exact;
  }
  const std::string_view value = TrimCell(cell.text, texts);
  return value.empty() ? Selection::kNone : Known(value, column, texts);
}

NumberCell ReadNumberCell(const Cell& cell, const LedgerTexts& texts, NumberStyle style,
                          std::string& scratch) {
  const bool decimalPoint = style == NumberStyle::kDecimalPoint;
  switch (cell.kind) {
    case CellKind::kError:
      return {CellProblem::kErrorValue, {}};
    case CellKind::kBoolean:
      return {CellProblem::kLogicalValue, {}};
    case CellKind::kNoSavedResult:
      return {CellProblem::kNoSavedResult, {}};
    case CellKind::kText:
    case CellKind::kNumber:
      break;
  }
  if ((decimalPoint || cell.kind == CellKind::kNumber) && IsPlainDecimal(cell.text)) {
    return {CellProblem::kNone, cell.text};
  }
  if (cell.kind == CellKind::kNumber) {
    // A workbook's number cell: only the form the file format writes; the grammar below then
    // reads it as it is, to tell a number beyond the double range.
    if (!IsStoredNumber(cell.text)) {
      return {cell.text.empty() ? CellProblem::kEmpty : CellProblem::kNotRecognised, {}};
    }
    const CellProblem problem = ReadNumberText(cell.text, Encoding::kUtf8, true, false, scratch);
    return {problem,
            problem == CellProblem::kNone ? std::string_view(scratch) : std::string_view()};
  }
  const CellProblem problem =
      ReadNumberText(cell.text, texts.encoding, decimalPoint, decimalPoint, scratch);
  return {problem, problem == CellProblem::kNone ? std::string_view(scratch) : std::string_view()};
}

}  // namespace quorvane::ledger
