#pragma once

// Differential check of OnCalculateClicked against the compiler's x87 long double, shared by
// tests/calc/commission_x87_test.cpp and tools/extended_diff.cpp.
//
// A case is a random selection of radio buttons and three numbers typed as texts that read back
// exactly. The real handler runs on a TableForm; the reference walks the rule with the x87 unit
// doing each step in the extended format and rounding to double where the rule rounds. The two
// must agree on every radio button asked, every edit box read and written, in order, on the
// message shown and on the text written.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "calc/commission.h"
#include "calc/numeric_text.h"
#include "tests/calc/extended_operands.h"
#include "tests/support/cp936.h"
#include "tests/support/table_form.h"

#if defined(QUORVANE_HAVE_X87_REFERENCE)

namespace quorvane::commission_check {

using extended_check::Random;

// A number as typed into an edit box, and the double it reads back as.
struct Typed {
  std::string text;
  double value = 0;
};

struct Case {
  std::string selected;  // serial numbers of the selected radio buttons, as TableForm takes them
  Typed price;           // 编辑框1
  Typed quantity;        // 编辑框2
  Typed team;            // 编辑框3
};

// What the handler must do: the operations on the form in order (TableForm's tokens), the
// message if one is shown, and the text the output field holds afterwards.
struct Expected {
  std::string log;
  std::optional<std::string> message;
  std::string output;
};

inline constexpr std::string_view kPreviousOutput = "previous";

// ---- The reference: the rule as written, with the x87 unit doing the arithmetic. ----

struct Rule {
  double baseCost;
  bool teamPart;  // S4-S7
  double rate;
};

// Asks the radio buttons in the rule's order, noting each question; the first missing selection
// names the message.
class RuleChoice {
 public:
  explicit RuleChoice(std::string_view selected) {
    for (const char serial : selected) {
      selected_.insert(serial - '0');
    }
  }

  std::optional<Rule> Choose() {
    bool regular;
    if (Ask(5)) {
      regular = true;
    } else if (Ask(6)) {
      regular = false;
    } else {
      return Missing("平台类型选择错误");
    }
    double baseCost = 0;
    if (regular) {
      if (Ask(7)) {
        baseCost = 0.028;
      } else if (Ask(8)) {
        baseCost = 0.025;
      } else {
        return Missing("短信类型选择错误");
      }
    }
    bool s1ToS3;
    if (Ask(1)) {
      s1ToS3 = true;
    } else if (Ask(2)) {
      s1ToS3 = false;
    } else {
      return Missing("销售类型选择错误");
    }
    if (!regular) {
      baseCost = s1ToS3 ? 0.045 : 0.04;
    }
    double rate;
    if (Ask(3)) {
      rate = 0.3;
    } else if (Ask(4)) {
      rate = 0.2;
    } else {
      return Missing("客户类型选择错误");
    }
    return Rule{baseCost, !s1ToS3, rate};
  }

  std::string log;
  std::optional<std::string> messageUtf8;

 private:
  bool Ask(int serial) {
    Note("?" + std::to_string(serial));
    return selected_.count(serial) != 0;
  }
  std::nullopt_t Missing(const char* utf8) {
    Note("!");
    messageUtf8 = utf8;
    return std::nullopt;
  }
  void Note(const std::string& token) { log += (log.empty() ? "" : " ") + token; }

  std::set<int> selected_;
};

// B = (D × Q) × rate with D = P − base cost rounded to double and D × Q kept extended. The
// volatile operands make the FPU do each step at run time, in the order written.
inline double X87SalesPart(double price, double baseCost, double quantity, double rate) {
  volatile long double p = price;
  volatile long double c = baseCost;
  volatile double net = static_cast<double>(p - c);
  volatile long double d = net;
  volatile long double q = quantity;
  volatile long double amount = d * q;
  volatile long double r = rate;
  volatile double sales = static_cast<double>(amount * r);
  return sales;
}

// M = T × 0.3, rounded to double.
inline double X87TeamPart(double team) {
  volatile long double t = team;
  volatile long double factor = 0.3;
  volatile double part = static_cast<double>(t * factor);
  return part;
}

// R = B + M, added in the extended format and rounded to double.
inline double X87Sum(double sales, double team) {
  volatile long double b = sales;
  volatile long double m = team;
  volatile double sum = static_cast<double>(b + m);
  return sum;
}

inline Expected Reference(const Case& c) {
  RuleChoice choice(c.selected);
  const std::optional<Rule> rule = choice.Choose();
  Expected expected;
  expected.log = choice.log;
  if (!rule) {
    expected.message = testing::Cp936(*choice.messageUtf8);
    expected.output = std::string(kPreviousOutput);
    return expected;
  }
  expected.log += " r1 r2";
  const double sales = X87SalesPart(c.price.value, rule->baseCost, c.quantity.value, rule->rate);
  double result = sales;
  if (rule->teamPart) {
    expected.log += " r3";
    result = X87Sum(sales, X87TeamPart(c.team.value));
  }
  expected.log += " w4";
  expected.output = std::string(NumberToText(result).view());
  return expected;
}

// ---- Inputs ----

// The shortest text that reads back as the double (or all 17 digits), or a number beyond the
// range for an infinity: "inf" is not a number to the program.
inline Typed TypedExactly(double value, bool allDigits) {
  if (std::isinf(value)) {
    return {value > 0 ? "1e999" : "-1e999", value};
  }
  char text[40];
  if (allDigits) {
    std::snprintf(text, sizeof text, "%.17g", value);
    return {text, value};
  }
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return {std::string(text, end), value};
}

// Two neighbouring doubles, lo < hi, close to `target`, on either side of a decimal value with
// 14 significant digits ending in 5: the thirteen-digit texts of the two differ, so a result
// one unit in the last place off shows in the text.
inline std::optional<std::array<double, 2>> AcrossATextBoundary(long double target) {
  if (!std::isfinite(target) || target == 0) {
    return std::nullopt;
  }
  char digits[48];
  std::snprintf(digits, sizeof digits, "%.13Le", std::fabs(target));  // d.ddddddddddddde+XX
  digits[14] = '5';
  const double tie = std::copysign(std::strtod(digits, nullptr), static_cast<double>(target));
  for (const double lo : {std::nextafter(tie, -HUGE_VAL), tie}) {
    const double hi = std::nextafter(lo, HUGE_VAL);
    if (std::isfinite(lo) && std::isfinite(hi) &&
        NumberToText(lo).view() != NumberToText(hi).view()) {
      return std::array{lo, hi};
    }
  }
  return std::nullopt;
}

inline bool OddSignificand(double d) {
  return (std::bit_cast<std::uint64_t>(d) & 1) != 0;
}

// Produces cases. Most are chosen where a misplaced rounding point changes the text: prices
// with cents, large quantities and team commissions whose sum lands next to a text boundary.
// The others cover the whole double range as typed: any double, values near the ends of the
// range, infinities, zeros of both signs and empty boxes.
class CaseGenerator {
 public:
  explicit CaseGenerator(std::uint64_t seed) : random_(seed) {}

  Case Next() {
    Case c;
    c.selected = Selection();
    switch (random_.Below(8)) {
      case 0:
        c.price = AnyNumber();
        c.quantity = AnyNumber();
        c.team = AnyNumber();
        return c;
      case 1:
        c.price = Type(NearBaseCost());
        c.quantity = Type(Quantity());
        c.team = Type(Cents(11));
        return c;
      default:
        break;
    }
    c.price = Type(Cents(random_.Between(1, 7)));
    // Half the time a quantity that makes B a ten-digit amount with four decimals, whose
    // thirteen-digit text is decided by the last unit in the double.
    c.quantity = Type(random_.OneIn(2) ? Quantity() : QuantityForTenDigits(c.price.value));
    c.team = Type(Cents(11));
    // Under S4-S7, half the time pick the team commission that puts the sum next to a text
    // boundary, so that where B + M, or M itself, is rounded decides the text.
    RuleChoice choice(c.selected);
    const std::optional<Rule> rule = choice.Choose();
    if (rule && rule->teamPart && random_.OneIn(2)) {
      const double sales =
          X87SalesPart(c.price.value, rule->baseCost, c.quantity.value, rule->rate);
      const std::optional<double> team =
          random_.OneIn(2) ? TeamForSumOffATie(sales) : TeamForTeamPartOffATie(sales);
      if (team) {
        c.team = Type(*team);
      }
    }
    return c;
  }

 private:
  Typed Type(double value) { return TypedExactly(value, random_.OneIn(4)); }

  // Each group: mostly one of its options, sometimes none or both.
  std::string Selection() {
    std::string selected;
    for (const auto& group : {"56", "78", "12", "34"}) {
      switch (random_.Below(20)) {
        case 0:
          break;
        case 1:
          selected += group;
          break;
        default:
          selected += group[random_.Below(2)];
          break;
      }
    }
    return selected;
  }

  double Magnitude(int maxDigits) {
    const double scale = std::pow(10.0, random_.Between(0, maxDigits - 1));
    return std::floor(scale * (1 + 9 * Unit()));
  }
  double Unit() { return static_cast<double>(random_.Next() >> 11) * 0x1p-53; }

  // An amount with cents, up to `digits` digits before the point.
  double Cents(int digits) { return Magnitude(digits + 2) / 100; }

  // Whole quantities up to 10^10, now and then a fractional one.
  double Quantity() {
    return random_.OneIn(8) ? Cents(random_.Between(1, 8)) : Magnitude(random_.Between(1, 10));
  }

  double QuantityForTenDigits(double price) {
    return std::max(1.0, std::floor(std::pow(10.0, 9 + Unit()) / std::fabs(price * 0.3)));
  }

  // A price a few units in the last place from a base cost: D is then tiny and inexact.
  double NearBaseCost() {
    static constexpr double kBaseCosts[] = {0.028, 0.025, 0.045, 0.04};
    double price = kBaseCosts[random_.Below(4)];
    for (int steps = random_.Between(-3, 3); steps != 0; steps += steps > 0 ? -1 : 1) {
      price = std::nextafter(price, steps > 0 ? HUGE_VAL : -HUGE_VAL);
    }
    return price;
  }

  Typed AnyNumber() {
    const bool negative = random_.OneIn(2);
    const std::uint64_t bits = random_.Next();
    double value;
    switch (random_.Below(9)) {
      case 0:
        return {"", 0.0};  // an empty edit box
      case 1:
        value = negative ? -0.0 : 0.0;
        break;
      case 2:
        value = negative ? -HUGE_VAL : HUGE_VAL;
        break;
      case 3:  // the top of the double range
        value = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFF) |
                                      (static_cast<std::uint64_t>(0x7FE - random_.Below(8)) << 52));
        break;
      case 4:  // subnormals and the smallest normals
        value = std::bit_cast<double>(bits & 0x001FFFFFFFFFFFFF);
        break;
      case 5:
        value = Cents(random_.Between(1, 12));
        break;
      default:  // any finite double
        value = std::bit_cast<double>(bits & 0x7FFFFFFFFFFFFFFF);
        if (!std::isfinite(value)) {
          value = HUGE_VAL;
        }
        break;
    }
    return Type(negative ? -std::fabs(value) : value);
  }

  // A team commission T whose part M = T × 0.3 lies far below B and puts B + M just off the
  // midpoint of two doubles across a text boundary, by less than half a unit of the extended
  // format: rounded once, the sum goes to the odd neighbour; through the extended format, it
  // first lands on the midpoint and then goes to the even one.
  std::optional<double> TeamForSumOffATie(double sales) {
    if (!std::isnormal(sales) || std::fabs(sales) > 0x1p1000 || std::fabs(sales) < 0x1p-900) {
      return std::nullopt;
    }
    const long double spread = std::ldexp(1 + Unit(), -20) * (random_.OneIn(2) ? 1 : -1);
    const auto across = AcrossATextBoundary(sales * (1 + spread));
    if (!across) {
      return std::nullopt;
    }
    const auto [lo, hi] = *across;
    const long double unit = static_cast<long double>(hi) - lo;
    const long double midpoint = lo + unit / 2;
    const long double nudge = std::ldexp(unit, -14) * (OddSignificand(hi) ? 1 : -1);
    const long double wanted = (midpoint - sales) + nudge;  // exact in the extended format
    const double team = static_cast<double>(wanted / 0.3L);
    // The team part actually formed from that T must keep the sum on the same side.
    const long double off = nudge + (static_cast<long double>(X87TeamPart(team)) - wanted);
    if (off == 0 || (off > 0) != (nudge > 0) || std::fabs(off) >= std::ldexp(unit, -12)) {
      return std::nullopt;
    }
    return team;
  }

  // A team commission T whose part M, in B's binade or just below, makes B + M exactly the
  // midpoint of two doubles across a text boundary, while T × 0.3 before rounding lies beyond
  // half a unit of the extended format from M, towards the odd neighbour: M rounded gives a tie
  // that goes to the even one; M left unrounded moves the sum to the odd one.
  std::optional<double> TeamForTeamPartOffATie(double sales) {
    if (!std::isnormal(sales) || std::fabs(sales) > 0x1p1000 || std::fabs(sales) < 0x1p-900) {
      return std::nullopt;
    }
    int exponent;
    std::frexp(sales, &exponent);
    const long double top = std::ldexp(1.0L, exponent);  // the binade of |B| ends here
    const long double magnitude =
        std::fabs(sales) + (top - std::fabs(sales)) * (0.05 + 0.9 * Unit());
    const auto across = AcrossATextBoundary(std::copysign(magnitude, sales));
    if (!across) {
      return std::nullopt;
    }
    const auto [lo, hi] = *across;
    if (!(std::fabs(lo) > std::fabs(sales) && std::fabs(hi) < top && std::fabs(lo) < top)) {
      return std::nullopt;
    }
    const long double unit = static_cast<long double>(hi) - lo;
    const long double midpoint = lo + unit / 2;
    const double part = static_cast<double>(midpoint - sales);
    if (static_cast<long double>(part) != midpoint - sales) {
      return std::nullopt;
    }
    const int towardsOdd = OddSignificand(hi) ? 1 : -1;
    double team = static_cast<double>(part / 0.3L);
    for (int i = 0; i < 4; ++i, team = std::nextafter(team, i % 2 ? HUGE_VAL : -HUGE_VAL)) {
      volatile long double t = team;
      volatile long double factor = 0.3;
      const long double product = t * factor;
      if (static_cast<double>(product) == part &&
          (product - part) * towardsOdd > std::ldexp(unit, -12)) {
        return team;
      }
    }
    return std::nullopt;
  }

  Random random_;
};

// Every typed text must read back as the number the reference uses; otherwise the comparison
// would be about the conversion, not the rule.
inline bool ReadsBackExactly(const Case& c, std::string* description) {
  for (const Typed* typed : {&c.price, &c.quantity, &c.team}) {
    if (std::bit_cast<std::uint64_t>(TextToNumber(typed->text)) !=
        std::bit_cast<std::uint64_t>(typed->value)) {
      *description += "\"" + typed->text + "\" does not read back as the number it was made from";
      return false;
    }
  }
  return true;
}

// Runs the real handler on a table form holding the case and compares it with the reference.
// On a difference returns false and describes the case and both outcomes in *description.
inline bool CheckOnce(const Case& c, std::string* description) {
  if (!ReadsBackExactly(c, description)) {
    return false;
  }
  testing::TableForm form(c.selected, {{Control::编辑框1, c.price.text},
                                       {Control::编辑框2, c.quantity.text},
                                       {Control::编辑框3, c.team.text},
                                       {Control::编辑框4, std::string(kPreviousOutput)}});
  OnCalculateClicked(form);
  const Expected expected = Reference(c);

  std::string actualMessage;
  bool same = form.log == expected.log && form.Text(Control::编辑框4) == expected.output;
  if (expected.message) {
    same = same && form.messages.size() == 1 && form.messages[0].text == *expected.message &&
           form.messages[0].buttonCode == 0 && form.messages[0].title == "Error";
  } else {
    same = same && form.messages.empty();
  }
  if (same) {
    return true;
  }
  std::string& out = *description;
  out += "selected \"" + c.selected + "\", price \"" + c.price.text + "\", quantity \"" +
         c.quantity.text + "\", team \"" + c.team.text + "\"\n  expected: " + expected.log +
         " -> \"" + expected.output + "\"" + (expected.message ? " with a message" : "") +
         "\n  actual:   " + form.log + " -> \"" + form.Text(Control::编辑框4) + "\"";
  for (const auto& message : form.messages) {
    out += " message(code " + std::to_string(message.buttonCode) + ", title \"" + message.title +
           "\"" + (expected.message && message.text == *expected.message ? ", expected text" : "") +
           ")";
  }
  return false;
}

}  // namespace quorvane::commission_check

#endif
