#include "calc/commission.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/calc/commission_reference.h"
#include "tests/calc/extended_operands.h"

namespace quorvane {
namespace {

#if defined(QUORVANE_HAVE_X87_REFERENCE)

// A bounded sample of what tools/extended_diff runs at length: the real handler against the
// rule done by the x87 unit, over random selections and typed numbers.
TEST(CalculateAgainstX87, RandomSelectionsAndTypedNumbers) {
  // The Windows runtime may start the FPU at 53-bit precision; the reference needs 64.
  const extended_check::X87ExtendedPrecision precision;
  constexpr int kCases = 200000;
  commission_check::CaseGenerator generator(20261212);
  int mismatches = 0;
  for (int i = 0; i < kCases; ++i) {
    std::string description;
    if (!commission_check::CheckOnce(generator.Next(), &description) && mismatches++ < 10) {
      ADD_FAILURE() << description;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

#else

TEST(CalculateAgainstX87, RandomSelectionsAndTypedNumbers) {
  GTEST_SKIP() << "long double is not the x87 80-bit format on this target, so there is no "
                  "reference to compare the handler with";
}

#endif

}  // namespace
}  // namespace quorvane
