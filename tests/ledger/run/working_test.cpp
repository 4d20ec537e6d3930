#include "ledger/run/working.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "calc/commission.h"
#include "tests/calc/commission_reference.h"
#include "tests/support/cp936.h"
#include "tests/support/full_width.h"
#include "tests/support/table_form.h"

namespace quorvane::ledger {
namespace {

using testing::Cp936;
using testing::TableForm;

using testing::Inputs;
// What the ledger does with a row: the window's own run on the row's form, with a record, and
// the record's working in both encodings.
struct RowRun {
  std::string result;  // the output field afterwards
  std::string utf8;
  std::string gbk;
};

class Ledger {
 public:
  RowRun Run(std::string_view selected, std::map<Control, std::string> texts) {
    TableForm form(selected, std::move(texts));
    CommissionWorking working;
    OnCalculateClicked(form, &working);
    RowRun run{form.Text(Control::编辑框4), {}, {}};
    utf8_.Append(working, run.utf8);
    gbk_.Append(working, run.gbk);
    return run;
  }

 private:
  WorkingWriter utf8_{Encoding::kUtf8};
  WorkingWriter gbk_{Encoding::kGbk};
};

// The figure after the last " = ": what the working says the result is.
std::string_view LastFigure(std::string_view working) {
  const std::size_t equals = working.rfind(" = ");
  return equals == std::string_view::npos ? std::string_view() : working.substr(equals + 3);
}

struct WorkingCase {
  const char* selected;  // TableForm's serial numbers: 5 正规, 6 四大 / 7 商超, 8 行业 / ...
  const char* price;
  const char* quantity;
  const char* team;
  const char* working;  // UTF-8
};

// Each case is one row of a single ledger: the writer keeps the texts of the rule's constants
// from row to row, so a row must never show the base cost or rate of the row before it.
void ExpectWorkings(std::initializer_list<WorkingCase> cases) {
  Ledger ledger;
  for (const WorkingCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "selected " << c.selected << ", price \"" << c.price << "\", quantity \""
                 << c.quantity << "\", team \"" << c.team << "\"");
    const RowRun run = ledger.Run(c.selected, Inputs(c.price, c.quantity, c.team));
    EXPECT_EQ(run.utf8, c.working);
    EXPECT_EQ(run.gbk, Cp936(c.working));
    EXPECT_EQ(LastFigure(run.utf8), run.result);
  }
}

// Unit price 10, quantity 100 and team commission 50 under every rule: each rule's name, base
// cost and rate, and the team step and sum under S4-S7 only.
TEST(Working, ShowsEachRulesArithmeticWithTheRowsNumbers) {
  ExpectWorkings({
      {"5713", "10", "100", "50", "正规·商超·S1-S3·新客户：(10 - 0.028) × 100 × 0.3 = 299.16"},
      {"5714", "10", "100", "50", "正规·商超·S1-S3·老客户：(10 - 0.028) × 100 × 0.2 = 199.44"},
      {"5723", "10", "100", "50",
       "正规·商超·S4-S7·新客户：(10 - 0.028) × 100 × 0.3 = 299.16；50 × 0.3 = 15；"
       "299.16 + 15 = 314.16"},
      {"5724", "10", "100", "50",
       "正规·商超·S4-S7·老客户：(10 - 0.028) × 100 × 0.2 = 199.44；50 × 0.3 = 15；"
       "199.44 + 15 = 214.44"},
      {"5813", "10", "100", "50", "正规·行业·S1-S3·新客户：(10 - 0.025) × 100 × 0.3 = 299.25"},
      {"5814", "10", "100", "50", "正规·行业·S1-S3·老客户：(10 - 0.025) × 100 × 0.2 = 199.5"},
      {"5823", "10", "100", "50",
       "正规·行业·S4-S7·新客户：(10 - 0.025) × 100 × 0.3 = 299.25；50 × 0.3 = 15；"
       "299.25 + 15 = 314.25"},
      {"5824", "10", "100", "50",
       "正规·行业·S4-S7·老客户：(10 - 0.025) × 100 × 0.2 = 199.5；50 × 0.3 = 15；"
       "199.5 + 15 = 214.5"},
      // 四大: no message type, and the base cost follows the level.
      {"613", "10", "100", "50", "四大·S1-S3·新客户：(10 - 0.045) × 100 × 0.3 = 298.65"},
      {"614", "10", "100", "50", "四大·S1-S3·老客户：(10 - 0.045) × 100 × 0.2 = 199.1"},
      {"623", "10", "100", "50",
       "四大·S4-S7·新客户：(10 - 0.04) × 100 × 0.3 = 298.8；50 × 0.3 = 15；298.8 + 15 = 313.8"},
      {"624", "10", "100", "50",
       "四大·S4-S7·老客户：(10 - 0.04) × 100 × 0.2 = 199.2；50 × 0.3 = 15；199.2 + 15 = 214.2"},
      // A message type selected under 四大 is never asked, and so not shown.
      {"6813", "10", "100", "50", "四大·S1-S3·新客户：(10 - 0.045) × 100 × 0.3 = 298.65"},
      // Back to the first rule: nothing of the rows before shows.
      {"5713", "10", "100", "50", "正规·商超·S1-S3·新客户：(10 - 0.028) × 100 × 0.3 = 299.16"},
  });
}

// The edge values of the window's own tests: every number as the window shows it, the last
// figure the result's text even when it is not a finite number, and negative operands in
// brackets after an operator.
TEST(Working, ShowsEdgeValuesAsTheWindowDoes) {
  ExpectWorkings({
      {"5713", "0.1", "3", "", "正规·商超·S1-S3·新客户：(0.1 - 0.028) × 3 × 0.3 = 0.0648"},
      {"5713", "0", "1", "", "正规·商超·S1-S3·新客户：(0 - 0.028) × 1 × 0.3 = -0.0084"},
      {"5713", "1e20", "1", "", "正规·商超·S1-S3·新客户：(1e+020 - 0.028) × 1 × 0.3 = 3e+019"},
      {"5713", "1e400", "1", "", "正规·商超·S1-S3·新客户：(1.#INF - 0.028) × 1 × 0.3 = 1.#INF"},
      {"5713", "1e400", "0", "", "正规·商超·S1-S3·新客户：(1.#INF - 0.028) × 0 × 0.3 = -1.#IND"},
      {"5713", "-1e400", "1", "1e400",
       "正规·商超·S1-S3·新客户：(-1.#INF - 0.028) × 1 × 0.3 = -1.#INF"},
      {"5723", "1e400", "1", "-1e400",
       "正规·商超·S4-S7·新客户：(1.#INF - 0.028) × 1 × 0.3 = 1.#INF；-1.#INF × 0.3 = -1.#INF；"
       "1.#INF + (-1.#INF) = -1.#IND"},
      // D × Q = 2e308 is no double, so it is shown only inside its step.
      {"5713", "1e300", "2e8", "",
       "正规·商超·S1-S3·新客户：(1e+300 - 0.028) × 200000000 × 0.3 = 6e+307"},
      // Empty boxes read as 0; the negative zero of S1-S3 shows as 0, as in the window.
      {"5713", "", "", "", "正规·商超·S1-S3·新客户：(0 - 0.028) × 0 × 0.3 = 0"},
      {"624", "", "", "", "四大·S4-S7·老客户：(0 - 0.04) × 0 × 0.2 = 0；0 × 0.3 = 0；0 + 0 = 0"},
      // Full-width digits, a trailing 元, an ideographic space: the numbers the window read.
      {"5713", testing::FullWidth("12").c_str(), "1", "",
       "正规·商超·S1-S3·新客户：(12 - 0.028) × 1 × 0.3 = 3.5916"},
      {"5713", Cp936("12元").c_str(), "1", "",
       "正规·商超·S1-S3·新客户：(12 - 0.028) × 1 × 0.3 = 3.5916"},
      {"623", Cp936("\u300010").c_str(), "100", " 5d1 ",
       "四大·S4-S7·新客户：(10 - 0.04) × 100 × 0.3 = 298.8；50 × 0.3 = 15；298.8 + 15 = 313.8"},
      // Negative operands after an operator are bracketed; a leading one is not.
      {"5723", "10", "-5", "-50",
       "正规·商超·S4-S7·新客户：(10 - 0.028) × (-5) × 0.3 = -14.958；-50 × 0.3 = -15；"
       "-14.958 + (-15) = -29.958"},
      {"5713", "-5", "2", "", "正规·商超·S1-S3·新客户：(-5 - 0.028) × 2 × 0.3 = -3.0168"},
      // A row's thirteen digits, and the exponent form beyond them.
      {"5813", "12345.678", "1e15", "",
       "正规·行业·S1-S3·新客户：(12345.678 - 0.025) × 1e+015 × 0.3 = 3.7036959e+018"},
  });
}

// A row stopped at a missing selection has no working, whatever the row before had.
TEST(Working, IsEmptyWhenASelectionIsMissing) {
  Ledger ledger;
  ASSERT_FALSE(ledger.Run("5723", Inputs("10", "100", "50")).utf8.empty());
  for (const char* selected : {"", "5", "57", "572", "62", "713"}) {
    const RowRun run = ledger.Run(selected, Inputs("10", "100", "50"));
    EXPECT_EQ(run.utf8, "") << selected;
    EXPECT_EQ(run.gbk, "") << selected;
    EXPECT_EQ(run.result, "previous") << selected;
  }
}

// Appends to what the caller already has, as a row's cells are built one after another.
TEST(Working, AppendsToTheText) {
  TableForm form("5814", Inputs("10", "100"));
  CommissionWorking working;
  OnCalculateClicked(form, &working);
  std::string cells = "a,";
  WorkingWriter(Encoding::kUtf8).Append(working, cells);
  EXPECT_EQ(cells, "a,正规·行业·S1-S3·老客户：(10 - 0.025) × 100 × 0.2 = 199.5");
}

// ---- A million random rows ----

// A text typed into a box: mostly numbers of every kind, written as a spreadsheet or a person
// would, now and then something that is not quite a number.
class TypedText {
 public:
  explicit TypedText(std::uint64_t seed) : random_(seed) {}

  std::string Selection() {
    std::string selected;
    for (const char* group : {"56", "78", "12", "34"}) {
      const auto pick = Below(24);
      if (pick == 0) {
        continue;  // nothing selected in this group
      }
      selected += pick == 1 ? group : std::string(1, group[pick % 2]);
    }
    return selected;
  }

  std::string Number() {
    switch (Below(12)) {
      case 0:
        return "";
      case 1:
        return OneIn(2) ? "1e400" : "-1e400";
      case 2:  // any finite double, shortest form
        return Shortest(AnyDouble());
      case 3:  // a subnormal or one of the smallest normals
        return Shortest(std::bit_cast<double>(random_() & 0x001FFFFFFFFFFFFF) * Sign());
      case 4:
        return testing::FullWidth(Shortest(Cents()));
      case 5:
        return Shortest(Cents()) + "\xD4\xAA";  // 元
      case 6:
        return Shortest(std::ldexp(Cents(), static_cast<int>(Below(2000)) - 1000));
      case 7:
        return "1,000";
      default:
        return Shortest(Cents() * Sign());
    }
  }

 private:
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }
  bool OneIn(std::uint64_t n) { return Below(n) == 0; }
  double Sign() { return OneIn(5) ? -1.0 : 1.0; }
  double Cents() { return static_cast<double>(Below(1'000'000'000)) / 100; }
  double AnyDouble() {
    double value = std::bit_cast<double>(random_());
    return std::isfinite(value) ? value : 0.0;
  }
  static std::string Shortest(double value) {
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
  }

  std::mt19937_64 random_;
};

// Over a million rows of random selections and numbers: every completed run has a working whose
// last figure is exactly the result's text, a stopped one has none, and the GBK working holds
// only characters of code page 936: it decodes back to the UTF-8 one. Where the x87 reference is
// at hand, every other row is one of the x87 check's cases, which put B + M and M next to a text
// boundary: there the working's last figure differs from any sum not done as the rule does it.
TEST(Working, LastFigureIsTheResultOverAMillionRandomRows) {
  constexpr int kRows = 1'000'000;
  TypedText typed(20261213);
#if defined(QUORVANE_HAVE_X87_REFERENCE)
  const extended_check::X87ExtendedPrecision precision;
  commission_check::CaseGenerator nearTextBoundaries(20261214);
#endif
  WorkingWriter utf8Writer(Encoding::kUtf8);
  WorkingWriter gbkWriter(Encoding::kGbk);
  std::string utf8, gbk, decoded;
  int failures = 0;
  int completed = 0;
  for (int i = 0; i < kRows && failures < 10; ++i) {
    std::string selected = typed.Selection();
    auto texts = Inputs(typed.Number(), typed.Number(), typed.Number());
#if defined(QUORVANE_HAVE_X87_REFERENCE)
    if (i % 2 == 1) {
      const commission_check::Case c = nearTextBoundaries.Next();
      selected = c.selected;
      texts = Inputs(c.price.text, c.quantity.text, c.team.text);
    }
#endif
    TableForm form(selected, std::move(texts));
    CommissionWorking working;
    OnCalculateClicked(form, &working);
    utf8.clear();
    gbk.clear();
    decoded.clear();
    utf8Writer.Append(working, utf8);
    gbkWriter.Append(working, gbk);
    AppendUtf8FromCp936(gbk, decoded);
    const std::string result = form.Text(Control::编辑框4);
    const bool wrote = result != "previous";
    completed += wrote ? 1 : 0;
    const bool good = wrote ? LastFigure(utf8) == result && !result.empty() && decoded == utf8
                            : utf8.empty() && gbk.empty();
    if (!good) {
      ++failures;
      ADD_FAILURE() << "row " << i << ": selected " << selected << ", result \"" << result
                    << "\", working \"" << utf8 << "\", GBK decoded \"" << decoded << "\"";
    }
  }
  EXPECT_EQ(failures, 0);
  // Most rows complete; the rest stop at a missing selection.
  EXPECT_GT(completed, kRows / 2);
}

}  // namespace
}  // namespace quorvane::ledger
