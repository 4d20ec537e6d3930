// The Win32 conversions under the window and the ledger.
#include "wintext/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "tests/support/cp936.h"

namespace quorvane::wintext {
namespace {

using quorvane::testing::Cp936;

TEST(TextEncodingTest, AConversionThePlatformRefusesIsAnErrorNotAnEmptyText) {
  // A code page the platform does not have, as code page 936 would be on a system without it.
  constexpr unsigned kMissingCodePage = 12345;
  EXPECT_THROW(WideFromCodePage(kMissingCodePage, "10"), std::system_error);
  EXPECT_THROW(CodePageFromWide(kMissingCodePage, L"10"), std::system_error);
  // The empty text needs no converter at all.
  EXPECT_EQ(WideFromCodePage(kMissingCodePage, ""), L"");
  EXPECT_EQ(CodePageFromWide(kMissingCodePage, L""), "");
  EXPECT_EQ(WideFromCp936(Cp936("单价10")), L"单价10");
  EXPECT_EQ(Cp936FromWide(L"单价10"), Cp936("单价10"));
}

}  // namespace
}  // namespace quorvane::wintext
