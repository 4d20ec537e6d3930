#pragma once

// The caption label 透明标签1: its text over whatever lies beneath it. It paints no background,
// neither in its paint nor in the erase step, and its window carries WS_EX_TRANSPARENT, so the
// main window's background is painted first and the glyphs are drawn over it.

#include <windows.h>

#include "ui/layout/control_list.h"
#include "ui/window.h"

namespace quorvane::ui {

class TransparentLabel final : public Window {
 public:
  TransparentLabel() = default;

  // Creates the label, visible, as a child of `parent` (it shows when its parent does), with `text`
  // as its window text.
  bool Create(HINSTANCE instance, HWND parent, int controlId, const Bounds& bounds,
              const wchar_t* text);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace quorvane::ui
