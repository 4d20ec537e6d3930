#include "ledger/run/cells.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "calc/numeric_text.h"
#include "tests/support/cp936.h"

#ifdef _WIN32
#include "wintext/text_encoding.h"
#endif

namespace quorvane::ledger {
namespace {

using testing::Cp936;

struct NumberCase {
  std::string cell;     // UTF-8
  CellProblem problem;  // kNone when the cell is a number
  std::string number;   // the text the rule is given
  bool decimalPoint = true;
};

NumberCell Read(const std::string& text, Encoding encoding, bool decimalPoint,
                std::string& scratch) {
  static const LedgerTexts gbk(Encoding::kGbk);
  static const LedgerTexts utf8(Encoding::kUtf8);
  return ReadNumberCell({text, CellKind::kText}, encoding == Encoding::kGbk ? gbk : utf8,
                        decimalPoint ? NumberStyle::kDecimalPoint : NumberStyle::kDecimalComma,
                        scratch);
}

// A number cell reads as the number it shows, in either encoding, or is refused; nothing is
// read through a look-alike.
TEST(NumberCellTest, IsTheNumberItShowsOrIsRefused) {
  const std::string digits309 = "1" + std::string(308, '0');  // 1e308
  const NumberCase cases[] = {
      {"10", CellProblem::kNone, "10"},
      {" 10 ", CellProblem::kNone, "10"},
      {"10元", CellProblem::kNone, "10"},
      {"10 元 ", CellProblem::kNone, "10"},
      {"１２", CellProblem::kNone, "12"},
      {"－１．５ｅ＋２", CellProblem::kNone, "-1.5e+2"},
      {"\u300010.5\u3000", CellProblem::kNone, "10.5"},
      {"\u00A010\u00A0", CellProblem::kNone, "10"},
      {"10\r\n", CellProblem::kNone, "10"},
      {"+.5", CellProblem::kNone, ".5"},
      {"10.", CellProblem::kNone, "10."},
      {"1D5", CellProblem::kNone, "1e5"},
      {"1e-400", CellProblem::kNone, "1e-400"},
      {"1,200,000", CellProblem::kNone, "1200000"},
      {"-20,000", CellProblem::kNone, "-20000"},
      {"1,000.50", CellProblem::kNone, "1000.50"},
      {"￥10.00", CellProblem::kNone, "10.00"},
      {"-￥10.00", CellProblem::kNone, "-10.00"},
      {"¥0.045", CellProblem::kNone, "0.045"},
      {digits309, CellProblem::kNone, digits309},
      {"1.7976931348623157e308", CellProblem::kNone, "1.7976931348623157e308"},
      // Empty: nothing but white space.
      {"", CellProblem::kEmpty, ""},
      {"  ", CellProblem::kEmpty, ""},
      {"\u3000\u00A0", CellProblem::kEmpty, ""},
      // Beyond the double range.
      {"1e400", CellProblem::kOutOfRange, ""},
      {"-1e309", CellProblem::kOutOfRange, ""},
      {"2" + std::string(308, '0'), CellProblem::kOutOfRange, ""},
      {std::string(10'000, '9'), CellProblem::kOutOfRange, ""},
      {"1.7976931348623159e308", CellProblem::kOutOfRange, ""},
      {"1e99999999999999999999", CellProblem::kOutOfRange, ""},
      // Not wholly a number.
      {"10元元", CellProblem::kNotRecognised, ""},
      {"10abc", CellProblem::kNotRecognised, ""},
      {"元", CellProblem::kNotRecognised, ""},
      {"-", CellProblem::kNotRecognised, ""},
      {".", CellProblem::kNotRecognised, ""},
      {"..5", CellProblem::kNotRecognised, ""},
      {"1e", CellProblem::kNotRecognised, ""},
      {"1e+", CellProblem::kNotRecognised, ""},
      {"0x1A", CellProblem::kNotRecognised, ""},
      {"12.5.3", CellProblem::kNotRecognised, ""},
      {"10 000", CellProblem::kNotRecognised, ""},
      {"- 10", CellProblem::kNotRecognised, ""},
      {"10%", CellProblem::kNotRecognised, ""},
      {"(0.05)", CellProblem::kNotRecognised, ""},
      {"100000条", CellProblem::kNotRecognised, ""},
      {"1,00", CellProblem::kNotRecognised, ""},
      {",100", CellProblem::kNotRecognised, ""},
      {"1,0000", CellProblem::kNotRecognised, ""},
      {"1000,000", CellProblem::kNotRecognised, ""},
      {"1,000e3", CellProblem::kNotRecognised, ""},
      {"１，０００", CellProblem::kNotRecognised, ""},
      {"￥-10", CellProblem::kNotRecognised, ""},
      {"10￥", CellProblem::kNotRecognised, ""},
      {"1,234.50", CellProblem::kNotRecognised, "", false},
      {"0,035", CellProblem::kNotRecognised, "", false},
      {"150.000", CellProblem::kNotRecognised, "", false},
      {"1.5e3", CellProblem::kNotRecognised, "", false},
      {"150000", CellProblem::kNone, "150000", false},
      {"1e3", CellProblem::kNone, "1e3", false},
      // Look-alikes that a best-fit conversion would turn into parts of a number.
      {"\u00AD100", CellProblem::kNotRecognised, ""},  // soft hyphen
      {"1\u00B2", CellProblem::kNotRecognised, ""},    // superscript two
      {"1\u00F05", CellProblem::kNotRecognised, ""},   // eth
      {"\u2212"
       "5",
       CellProblem::kNotRecognised, ""},              // minus sign
      {"1\u20225", CellProblem::kNotRecognised, ""},  // bullet
      {"\xE5\x8D", CellProblem::kNotRecognised, ""},  // not UTF-8
  };
  for (const NumberCase& c : cases) {
    for (const Encoding encoding : {Encoding::kUtf8, Encoding::kGbk}) {
      std::string text = c.cell;
      if (encoding == Encoding::kGbk) {
        // Only what code page 936 has; a character it lacks would not be in a GBK file.
        if (!IsUtf8(c.cell)) {
          continue;
        }
        try {
          text = Cp936(c.cell);
        } catch (const std::exception&) {
          continue;  // a character code page 936 lacks: no GBK file holds it
        }
        if (ToUtf8(text, Encoding::kGbk) != c.cell) {
          continue;  // the same, where the platform's converter makes a look-alike of it
        }
      }
      std::string scratch;
      const NumberCell number = Read(text, encoding, c.decimalPoint, scratch);
      const char* name = encoding == Encoding::kGbk ? "gbk" : "utf-8";
      EXPECT_EQ(number.problem, c.problem) << c.cell.substr(0, 40) << " in " << name;
      if (c.problem == CellProblem::kNone) {
        EXPECT_EQ(number.text, c.number) << c.cell << " in " << name;
      }
    }
  }
}

TEST(NumberCellTest, AWorkbookCellIsItsStoredValueOrItsKind) {
  const LedgerTexts texts(Encoding::kUtf8);
  const struct {
    Cell cell;
    CellProblem problem;
    std::string number;
  } cases[] = {
      {{"3.5000000000000003E-2", CellKind::kNumber}, CellProblem::kNone, "3.5000000000000003e-2"},
      {{"1234567", CellKind::kNumber}, CellProblem::kNone, "1234567"},
      {{"-1E-3", CellKind::kNumber}, CellProblem::kNone, "-1e-3"},
      {{"", CellKind::kNumber}, CellProblem::kEmpty, ""},
      {{"1E+400", CellKind::kNumber}, CellProblem::kOutOfRange, ""},
      {{".5", CellKind::kNumber}, CellProblem::kNone, ".5"},
      // What a text cell may hold, a number cell may not: spreadsheets show these as no number.
      {{"1,000", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"1D3", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"￥10", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"１０", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"10\u00A0", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"10元", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"INF", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"-NaN", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"1e", CellKind::kNumber}, CellProblem::kNotRecognised, ""},
      {{"#DIV/0!", CellKind::kError}, CellProblem::kErrorValue, ""},
      {{"TRUE", CellKind::kBoolean}, CellProblem::kLogicalValue, ""},
      {{"", CellKind::kNoSavedResult}, CellProblem::kNoSavedResult, ""},
  };
  for (const auto& c : cases) {
    std::string scratch;
    const NumberCell number = ReadNumberCell(c.cell, texts, NumberStyle::kDecimalPoint, scratch);
    EXPECT_EQ(number.problem, c.problem) << c.cell.text;
    EXPECT_EQ(number.text, c.number) << c.cell.text;
  }
}

// The places where a character could change what a number cell reads.
const std::pair<std::string, std::string> kAround[] = {
    {"", "5"}, {"1", ""}, {"1", "5"}, {"1e", "2"}, {"-", "1"}};

// A cell the ledger pays on gives the rule the number the window reads from the same text: the
// value, and the whole text read as the number (nothing after it but white space and 元).
void ExpectTheWindowReadsTheSame(const NumberCell& number, const std::string& windowText,
                                 const std::string& shown) {
  ASSERT_EQ(std::bit_cast<std::uint64_t>(TextToNumber(number.text)),
            std::bit_cast<std::uint64_t>(TextToNumber(windowText)))
      << shown;
  const std::string_view rest = std::string_view(windowText).substr(NumberPrefixLength(windowText));
  ASSERT_TRUE(rest.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos ||
              rest.find("\xD4\xAA") != std::string_view::npos ||
              rest.find("\xA1\xA1") != std::string_view::npos)
      << shown;
}

// Every two-byte character of a GBK ledger, in every place: a cell the ledger takes reads as
// the same bytes read by the window (a GBK cell reaches the rule unconverted).
TEST(NumberCellTest, AGbkCellThatIsPaidOnReadsAsInTheWindow) {
  const LedgerTexts texts(Encoding::kGbk);
  std::string scratch;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      for (const auto& [before, after] : kAround) {
        const std::string text = before + pair + after;
        const NumberCell number =
            ReadNumberCell({text, CellKind::kText}, texts, NumberStyle::kDecimalPoint, scratch);
        if (number.problem != CellProblem::kNone || pair == "\xA3\xA4") {
          continue;  // refused; or the currency sign, which the ledger reads and the window not
        }
        ExpectTheWindowReadsTheSame(number, text, ::testing::PrintToString(text));
      }
    }
  }
}

// Every character of the Basic Multilingual Plane in a UTF-8 ledger, in every place: a cell the
// ledger takes reads as the same text typed into the window, converted by the window's own
// converter; the characters the ledger reads that the window's converter turns into something
// else are only the ones it reads as what they show (the no-break space, the currency signs).
TEST(NumberCellTest, AUtf8CellThatIsPaidOnReadsAsTheSameTextTypedIntoTheWindow) {
#ifndef _WIN32
  GTEST_SKIP() << "compared with the main window's own conversion in the Windows build";
#else
  const LedgerTexts texts(Encoding::kUtf8);
  std::string scratch;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x00A0 || c == 0x00A5 || c == 0xFFE5) {
      continue;
    }
    std::string utf8;
    AppendUtf8(c, utf8);
    for (const auto& [before, after] : kAround) {
      const std::string text = before + utf8 + after;
      const NumberCell number =
          ReadNumberCell({text, CellKind::kText}, texts, NumberStyle::kDecimalPoint, scratch);
      if (number.problem != CellProblem::kNone) {
        continue;
      }
      const std::wstring wide = wintext::WideFromCodePage(65001, text);
      ExpectTheWindowReadsTheSame(number, wintext::Cp936FromWide(wide),
                                  "U+" + std::to_string(static_cast<unsigned>(c)));
    }
  }
#endif
}

}  // namespace
}  // namespace quorvane::ledger
