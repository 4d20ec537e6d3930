// Sums what decimal_sum_check.py hands it, for the check against Python's own exact decimals.
// Each line of standard input is one group of number texts separated by spaces; for each the
// program writes one line: the exact sum's text, then 1 or 0 for its trip through a double, then
// the same two for the sum of the group's two halves added with +=. A text that Add refuses
// gives "refused <text>" instead.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/run/decimal_sum.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::vector<std::string> texts;
    for (std::string text; words >> text;) {
      texts.push_back(text);
    }
    quorvane::ledger::DecimalSum whole, firstHalf, secondHalf;
    std::string refused;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (!whole.Add(texts[i]) && refused.empty()) {
        refused = texts[i];
      }
      (i < texts.size() / 2 ? firstHalf : secondHalf).Add(texts[i]);
    }
    if (!refused.empty()) {
      std::cout << "refused " << refused << '\n';
      continue;
    }
    firstHalf += secondHalf;
    std::cout << whole.Text() << ' ' << whole.RoundTripsThroughDouble() << ' ' << firstHalf.Text()
              << ' ' << firstHalf.RoundTripsThroughDouble() << '\n';
  }
  return 0;
}
