#include "ledger/text/encoding.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "calc/numeric_text.h"
#include "ledger/row_form.h"
#include "tests/support/cp936.h"

#ifdef _WIN32
#include "ui/text_encoding.h"
#endif

namespace quorvane::ledger {
namespace {

std::string LedgerBytes(std::string_view utf8) {
  std::string bytes;
  EXPECT_TRUE(AppendCp936FromUtf8(utf8, bytes));
  return bytes;
}

TEST(Utf8Test, TellsWellFormedTextFromTheRest) {
  const struct {
    std::string bytes;
    bool whole;
    bool cut;  // judged as the start of a longer file
  } cases[] = {
      {"", true, true},
      {"plain ascii, 123", true, true},
      {"单价：１２元", true, true},
      {"\xF0\x9F\x98\x80", true, true},  // beyond the BMP
      {"\xE5\x8D", false, true},         // 单 cut after two of its three bytes
      {"\xE5", false, true},
      {"\xC0\xAF", false, false},          // overlong
      {"\xE0\x80\xAF", false, false},      // overlong
      {"\xE0\x80", false, false},          // overlong, already decided by the second byte
      {"\xED\xA0\x80", false, false},      // a surrogate
      {"\xF4\x90\x80\x80", false, false},  // beyond U+10FFFF
      {"\xB5\xA5\xBC\xDB", false, false},  // 单价 in GBK
      {"\xFF", false, false},
      {"a\x80z", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.bytes), c.whole) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(IsUtf8(c.bytes, true), c.cut) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Cp936Test, EveryCharacterOfTheCodePageComesBackAsItself) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      AppendUtf8FromCp936(pair, utf8);
      if (utf8.starts_with("\xEF\xBF\xBD")) {
        continue;  // not a character
      }
      ++characters;
      std::string back;
      ASSERT_TRUE(AppendCp936FromUtf8(utf8, back));
      // A character with two codes comes back as the one the platform's converter gives.
      if (back != pair) {
        EXPECT_EQ(back, testing::Cp936(utf8)) << std::hex << lead << " " << trail;
      }
    }
  }
  EXPECT_GT(characters, 21000);
}

TEST(Cp936Test, TheProgramsOwnWordsConvertBothWays) {
  for (const std::string utf8 : {"平台类型选择错误", "短信类型选择错误", "销售类型选择错误",
                                 "客户类型选择错误", "销售类型无法识别：S8", "单价", "团提", "个提",
                                 "提示", "正规四大商超行业新客户老客户", "１２．５元\u3000"}) {
    const std::string cp936 = testing::Cp936(utf8);
    std::string back;
    AppendUtf8FromCp936(cp936, back);
    EXPECT_EQ(back, utf8);
    EXPECT_EQ(LedgerBytes(utf8), cp936);
  }
}

TEST(Cp936Test, BytesThatAreNoCharacterBecomeReplacements) {
  std::string utf8;
  AppendUtf8FromCp936(
      "a\xFF"
      "b\x81",
      utf8);
  EXPECT_EQ(utf8,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  std::string bytes;
  EXPECT_FALSE(AppendCp936FromUtf8("\xE5\x8D", bytes));
  bytes.clear();
  ASSERT_TRUE(
      AppendCp936FromUtf8("\xF0\x9F\x98\x80"
                          "1",
                          bytes));
  EXPECT_EQ(bytes, "?1");
}

#ifdef _WIN32
std::string Utf8Of(char32_t c) {
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | c >> 6);
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 += static_cast<char>(0xE0 | c >> 12);
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return utf8;
}
#endif

// A cell of a UTF-8 ledger must give the rule the number that the same text typed into the
// window gives: compared with the window's own conversion, for every character of the Basic
// Multilingual Plane in the places where it could change what is read.
TEST(Cp936Test, NumberCellsReadAsTheSameTextTypedIntoTheWindow) {
#ifndef _WIN32
  GTEST_SKIP() << "compared with the main window's own conversion in the Windows build";
#else
  // What the main window hands its handlers for a text typed as `wide`.
  const auto windowBytes = [](std::u16string_view wide) {
    return ui::Cp936FromWide(std::wstring(wide.begin(), wide.end()));
  };
  int differentBytes = 0;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    const std::u16string unit(1, static_cast<char16_t>(c));
    const std::string utf8 = Utf8Of(c);
    for (const auto& [before, after] : {std::pair<std::string, std::string>{"", "5"},
                                        {"1", ""},
                                        {"1", "5"},
                                        {"1e", "2"},
                                        {"-", "1"}}) {
      const std::u16string wide = std::u16string(before.begin(), before.end()) + unit +
                                  std::u16string(after.begin(), after.end());
      const std::string window = windowBytes(wide);
      const std::string ledger = LedgerBytes(before + utf8 + after);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(TextToNumber(ledger)),
                std::bit_cast<std::uint64_t>(TextToNumber(window)))
          << "U+" << std::hex << static_cast<unsigned>(c) << " between " << before << " and "
          << after;
      ASSERT_EQ(IsWholeNumber(ledger), IsWholeNumber(window))
          << "U+" << std::hex << static_cast<unsigned>(c);
      if (before.empty() && ledger != window) {
        ++differentBytes;
      }
    }
  }
  RecordProperty("characters_with_other_bytes", differentBytes);
#endif
}

}  // namespace
}  // namespace quorvane::ledger
