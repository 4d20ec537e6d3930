// Differential check of quorvane::Extended against the x87 FPU through long double.
//
//   extended_diff [operations [seed]]
//
// Runs the given number of operations (default 100000000), cycling through addition,
// subtraction, multiplication and conversion from and to double on operands from the shared
// generator, and clicks of "计算": the real handler on a table form against the rule done by the
// x87 unit, with random selections and typed numbers. Prints the first mismatches with their
// operands and a summary line; exits with 1 if anything differed.

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calc/extended.h"
#include "tests/calc/commission_reference.h"
#include "tests/calc/extended_operands.h"

#if defined(QUORVANE_HAVE_X87_REFERENCE)

int main(int argc, char** argv) {
  using namespace quorvane::extended_check;
  constexpr std::uint64_t kMismatchesShown = 10;
  const std::uint64_t operations = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1;
  const X87ExtendedPrecision precision;  // see the class: Windows may start at 53-bit precision

  // The five operations of Extended, then a click of "计算".
  constexpr int kKinds = kOperationCount + 1;
  const auto name = [](int kind) {
    return kind < kOperationCount ? Name(static_cast<Operation>(kind)) : "calculate";
  };
  std::uint64_t counts[kKinds] = {};
  std::uint64_t mismatches[kKinds] = {};
  std::uint64_t total = 0;
  OperandGenerator generator(seed);
  quorvane::commission_check::CaseGenerator cases(seed);
  std::string description;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t i = 0; i < operations; ++i) {
    const int kind = static_cast<int>(i % kKinds);
    ++counts[kind];
    description.clear();
    const bool same = kind < kOperationCount
                          ? CheckOnce(generator, static_cast<Operation>(kind), &description)
                          : quorvane::commission_check::CheckOnce(cases.Next(), &description);
    if (!same) {
      ++mismatches[kind];
      if (++total <= kMismatchesShown) {
        std::printf("mismatch %s: %s\n", name(kind), description.c_str());
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (int kind = 0; kind < kKinds; ++kind) {
    std::printf("%-11s %12" PRIu64 " operations %8" PRIu64 " mismatches\n", name(kind),
                counts[kind], mismatches[kind]);
  }
  std::printf("extended_diff: %" PRIu64 " operations, %" PRIu64 " mismatches, seed %" PRIu64
              ", %.1f s\n",
              operations, total, seed, seconds);
  return total == 0 ? 0 : 1;
}

#else

int main() {
  std::printf("extended_diff: needs a compiler whose long double is the x87 80-bit format\n");
  return 2;
}

#endif
