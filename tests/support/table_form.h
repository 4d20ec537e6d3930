#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/form_access.h"

namespace quorvane::testing {

inline int SerialNumber(Control control) {
  switch (control) {
    case Control::单选框1:
      return 1;
    case Control::单选框2:
      return 2;
    case Control::单选框3:
      return 3;
    case Control::单选框4:
      return 4;
    case Control::单选框5:
      return 5;
    case Control::单选框6:
      return 6;
    case Control::单选框7:
      return 7;
    case Control::单选框8:
      return 8;
    case Control::编辑框1:
      return 1;
    case Control::编辑框2:
      return 2;
    case Control::编辑框3:
      return 3;
    case Control::编辑框4:
      return 4;
    default:
      return 0;
  }
}

inline Control RadioButton(int serial) {
  constexpr Control radios[] = {Control::单选框1, Control::单选框2, Control::单选框3,
                                Control::单选框4, Control::单选框5, Control::单选框6,
                                Control::单选框7, Control::单选框8};
  return radios[serial - 1];
}

// The edit boxes of a form for a calculation: the three inputs, and 编辑框4 holding "previous"
// (so that a test sees whether the click wrote it).
inline std::map<Control, std::string> Inputs(std::string price, std::string quantity,
                                             std::string team = "") {
  return {{Control::编辑框1, std::move(price)},
          {Control::编辑框2, std::move(quantity)},
          {Control::编辑框3, std::move(team)},
          {Control::编辑框4, "previous"}};
}

// A form that answers from a table of selections and texts, and writes down every operation in
// order as a short token: "?5" asks 单选框5, "r1" reads 编辑框1, "w4" writes 编辑框4, "!" shows
// a message box.
class TableForm final : public FormAccess {
 public:
  // `selected` lists the serial numbers of the selected radio buttons, as in "5713".
  TableForm(std::string_view selected, std::map<Control, std::string> texts)
      : texts_(std::move(texts)) {
    for (const char serial : selected) {
      selected_.insert(RadioButton(serial - '0'));
    }
  }

  bool IsChecked(Control radioButton) override {
    Log("?" + std::to_string(SerialNumber(radioButton)));
    return selected_.count(radioButton) != 0;
  }
  std::string GetText(Control editBox) override {
    Log("r" + std::to_string(SerialNumber(editBox)));
    return texts_[editBox];
  }
  void SetText(Control editBox, std::string_view text) override {
    Log("w" + std::to_string(SerialNumber(editBox)));
    texts_[editBox] = std::string(text);
  }
  int ShowMessage(std::string_view text, unsigned buttonCode, std::string_view title) override {
    Log("!");
    messages.push_back({std::string(text), buttonCode, std::string(title)});
    return 0;
  }

  std::string Text(Control editBox) { return texts_[editBox]; }

  struct Message {
    std::string text;
    unsigned buttonCode;
    std::string title;
  };
  std::string log;
  std::vector<Message> messages;

 private:
  void Log(const std::string& token) { log += (log.empty() ? "" : " ") + token; }

  std::set<Control> selected_;
  std::map<Control, std::string> texts_;
};

}  // namespace quorvane::testing
