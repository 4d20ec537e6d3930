// Any bytes as lines of number texts added into an exact decimal sum, with the invariants that
// hold whatever the texts:
// - Add either refuses a text or adds it; a refused text changes nothing;
// - an accepted text alone sums to its own value, written out by moving its point by hand;
// - the sum's text is plain decimal ([-]digits[.digits], no trailing zero after the point) and,
//   when Add takes it, states the sum itself;
// - adding every accepted text with its sign turned gives exactly zero;
// - the trip through a double is decided without fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ledger/run/decimal_sum.h"

namespace {

using quorvane::ledger::DecimalSum;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool IsPlainDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '-') {
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view integer = text.substr(0, point);
  if (integer.empty() || (integer.size() > 1 && integer.front() == '0')) {
    return false;
  }
  if (integer.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  if (point == std::string_view::npos) {
    return true;
  }
  const std::string_view fraction = text.substr(point + 1);
  return !fraction.empty() && fraction.back() != '0' &&
         fraction.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of a text that Add accepted, in plain decimal, made by moving the point of its digits
// by the exponent: no arithmetic in common with the sum.
std::string Plain(std::string_view text) {
  const bool negative = text.front() == '-';
  if (negative) {
    text.remove_prefix(1);
  }
  const std::size_t letter = text.find_first_of("eE");
  const std::string_view significand = text.substr(0, letter);
  const std::size_t point = significand.find('.');
  std::string digits(significand.substr(0, point));
  const auto integerDigits = static_cast<long long>(digits.size());
  if (point != std::string_view::npos) {
    digits += significand.substr(point + 1);
  }
  if (digits.find_first_not_of('0') == std::string::npos) {
    return "0";  // zero, whatever its exponent
  }
  long long exponent = 0;
  if (letter != std::string_view::npos) {
    std::string_view written = text.substr(letter + 1);
    const bool negativeExponent = written.front() == '-';
    if (written.front() == '+' || written.front() == '-') {
      written.remove_prefix(1);
    }
    for (const char c : written) {
      exponent = exponent * 10 + (c - '0');
      Check(exponent < 1'000'000);  // a nonzero value this far out is never accepted
    }
    exponent = negativeExponent ? -exponent : exponent;
  }
  const long long pointAt = integerDigits + exponent;
  std::string plain;
  if (pointAt <= 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (pointAt >= static_cast<long long>(digits.size())) {
    plain = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
            digits.substr(static_cast<std::size_t>(pointAt));
  }
  if (plain.find('.') != std::string::npos) {
    while (plain.back() == '0') {
      plain.pop_back();
    }
    if (plain.back() == '.') {
      plain.pop_back();
    }
  }
  const std::size_t firstKept = std::min(plain.find_first_not_of('0'), plain.find('.') - 1);
  plain.erase(0, std::min(firstKept, plain.size() - 1));
  return negative ? "-" + plain : plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  DecimalSum sum;
  DecimalSum negated;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view text = input.substr(start, end - start);
    start = end + 1;

    const std::string before = sum.Text();
    if (!sum.Add(text)) {
      Check(sum.Text() == before);
      continue;
    }
    DecimalSum alone;
    Check(alone.Add(text));
    Check(alone.Text() == Plain(text));
    const std::string turned =
        text.front() == '-' ? std::string(text.substr(1)) : "-" + std::string(text);
    Check(negated.Add(turned));
  }

  const std::string text = sum.Text();
  Check(IsPlainDecimal(text));
  Check(text != "-0");
  DecimalSum back;
  if (back.Add(text)) {
    Check(back == sum);
    Check(back.Text() == text);
  }
  (void)sum.RoundTripsThroughDouble();
  sum += negated;
  Check(sum.Text() == "0");
  Check(sum.RoundTripsThroughDouble());
  return 0;
}
