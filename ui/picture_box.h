#pragma once

// The picture box 图片框1: the program's embedded picture, decoded once when the box is made,
// composited over the box's background colour and fitted into it at every paint.

#include <windows.h>

#include <optional>

#include "ui/layout/control_list.h"
#include "ui/picture/picture.h"
#include "ui/win32_handles.h"
#include "ui/window.h"

namespace quorvane::ui {

class PictureBox final : public Window {
 public:
  PictureBox() = default;

  // Creates the box, visible, as a child of `parent` (it shows when its parent does), showing the
  // program's embedded picture in `mode`. The background is the 3-D face colour of this moment; a
  // later change of the system colours is not followed. False when the platform refuses the window
  // or its brush.
  bool Create(HINSTANCE instance, HWND parent, int controlId, const Bounds& bounds,
              PictureDisplayMode mode);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint();

  COLORREF background_ = 0;
  UniqueBrush brush_;
  std::optional<Picture> picture_;
  PictureDisplayMode mode_ = PictureDisplayMode::kNatural;
};

}  // namespace quorvane::ui
