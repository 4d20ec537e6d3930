/*
 * Finds a control by a linear scan of kControlList. FindControl turns an identifier missing from
 * the list into a null pointer.
 */
#include "ui/layout/control_list.h"

namespace quorvane::ui {

std::optional<std::size_t> ListPosition(Control id) {
  for (std::size_t i = 0; i < kControlList.size(); ++i) {
    if (kControlList[i].id == id) {
      return i;
    }
  }
  return std::nullopt;
}

const ControlSpec* FindControl(Control id) {
  const auto position = ListPosition(id);
  return position ? &kControlList[*position] : nullptr;
}

}  // namespace quorvane::ui
