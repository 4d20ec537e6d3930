// window_outcome: what the window shows for each row given on standard input, worked out by the
// window's own OnCalculateClicked through the shared test form. The checkers of real
// spreadsheet files (tests/ledger/checks/) compare the ledger's 个提 and 提示 with it.
//
// One line in, one line out, fields separated by tabs; texts are UTF-8 with "\\", "\t", "\n"
// and "\r" escaped as shown.
//   in:  SELECTED  PRICE  QUANTITY  TEAM
//        SELECTED: the selected radio buttons' serial numbers, as the test form takes them
//        ("5713": 正规, 商超, S1-S3, 新客户); the three texts as typed into 编辑框1-3.
//   out: RESULT  MESSAGE  READ  PREFIX1  REST1  PREFIX2  REST2  PREFIX3  REST3
//        RESULT: 编辑框4's text afterwards; MESSAGE: the message box's text, if one was shown;
//        READ: the serial numbers of the edit boxes the rule read, in order ("12", "123");
//        PREFIXn: how many bytes of the n-th text, in code page 936, the window reads as its
//        number (0 when it reads none), or "-" when the text has no code page 936 form (the
//        window then gets an empty box); RESTn: what follows that number, which it ignores.
#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calc/commission.h"
#include "calc/numeric_text.h"
#include "tests/support/cp936.h"
#include "tests/support/table_form.h"

namespace {

using quorvane::Control;
using quorvane::testing::Cp936;
using quorvane::testing::TableForm;
using quorvane::testing::Utf8FromCp936;

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char escaped = line[++i];
      fields.back() += escaped == 't'   ? '\t'
                       : escaped == 'n' ? '\n'
                       : escaped == 'r' ? '\r'
                                        : escaped;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// One edit box's text as the window gets it, and what the window makes of it.
struct BoxText {
  std::string cp936;  // empty when the text has no code page 936 form
  std::string prefix = "-";
  std::string rest;
};

BoxText ForTheWindow(const std::string& utf8) {
  BoxText box;
  try {
    box.cp936 = Cp936(utf8);
  } catch (const std::runtime_error&) {
    return box;
  }
  const std::size_t length = quorvane::NumberPrefixLength(box.cp936);
  box.prefix = std::to_string(length);
  box.rest = Utf8FromCp936(std::string_view(box.cp936).substr(length));
  return box;
}

std::string Outcome(const std::string& line) {
  const std::vector<std::string> fields = SplitFields(line);
  if (fields.size() != 4) {
    throw std::runtime_error("expected 4 fields, got " + std::to_string(fields.size()) + ": " +
                             line);
  }
  for (const char serial : fields[0]) {
    if (serial < '1' || serial > '8') {
      throw std::runtime_error("not a radio button's serial number: " + fields[0]);
    }
  }
  const BoxText boxes[] = {ForTheWindow(fields[1]), ForTheWindow(fields[2]),
                           ForTheWindow(fields[3])};
  TableForm form(fields[0], {{Control::编辑框1, boxes[0].cp936},
                             {Control::编辑框2, boxes[1].cp936},
                             {Control::编辑框3, boxes[2].cp936},
                             {Control::编辑框4, ""}});
  quorvane::OnCalculateClicked(form);

  std::string read;
  for (std::size_t i = 0; i + 1 < form.log.size(); ++i) {
    if (form.log[i] == 'r' && (i == 0 || form.log[i - 1] == ' ')) {
      read += form.log[i + 1];
    }
  }
  std::string out = Escaped(Utf8FromCp936(form.Text(Control::编辑框4))) + '\t' +
                    Escaped(form.messages.empty() ? "" : Utf8FromCp936(form.messages[0].text)) +
                    '\t' + read;
  for (const BoxText& box : boxes) {
    out += '\t' + box.prefix + '\t' + Escaped(box.rest);
  }
  return out;
}

}  // namespace

int main() {
  try {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
      std::cout << Outcome(line) << '\n';
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "window_outcome: " << error.what() << '\n';
    return 2;
  }
}
