#include "ledger/text/encoding.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tests/support/cp936.h"

namespace quorvane::ledger {
namespace {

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
  for (const std::string utf8 :
       {"平台类型选择错误", "短信类型选择错误", "销售类型选择错误", "客户类型选择错误",
        "销售类型无法识别：S8", "单价", "团提", "个提", "提示", "明细",
        "正规四大商超行业新客户老客户", "１２．５元\u3000", "个提超出范围，不是可用的金额",
        "（无）", "合计总计小计", "×·：；"}) {
    const std::string cp936 = testing::Cp936(utf8);
    std::string back;
    AppendUtf8FromCp936(cp936, back);
    EXPECT_EQ(back, utf8);
    EXPECT_EQ(FromUtf8(utf8, Encoding::kGbk), cp936);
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

}  // namespace
}  // namespace quorvane::ledger
