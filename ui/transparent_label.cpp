/*
 * Registers a window class without a background brush and creates a WS_EX_TRANSPARENT child label
 * whose messages reach this object through Window. At each paint it draws the current window text
 * into its client rectangle over whatever was painted beneath it. Erasing is reported as done
 * without painting anything, so nothing covers what lies under the label.
 */
#include "ui/transparent_label.h"

#include "ui/label_text.h"
#include "ui/win32_handles.h"

namespace quorvane::ui {
namespace {

constexpr const wchar_t* kTransparentLabelClassName = L"QuorvaneTransparentLabel";

}  // namespace

bool TransparentLabel::Create(HINSTANCE instance, HWND parent, int controlId, const Bounds& bounds,
                              const wchar_t* text) {
  WNDCLASSEXW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kTransparentLabelClassName;
  // No background brush: the erase step paints nothing.
  if (!RegisterWindowClass(windowClass)) {
    return false;
  }
  // A null text gives an empty caption; false when the platform refuses the window.
  return CreateWindowOfClass(WS_EX_TRANSPARENT, kTransparentLabelClassName,
                             text != nullptr ? text : L"", WS_CHILD | WS_VISIBLE, bounds.left,
                             bounds.top, bounds.width, bounds.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance);
}

LRESULT TransparentLabel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // whatever lies beneath shows through
    case WM_PAINT: {
      PaintDc paint(handle());
      if (paint.get() != nullptr) {
        RECT client{};
        GetClientRect(handle(), &client);
        // The text is read anew at each paint rather than stored, so the window text is its only
        // copy.
        DrawLabelText(paint.get(), client, WindowText(handle()), nullptr, TextClip::kToWindow);
      }
      return 0;
    }
    default:
      return DefaultHandling(message, wParam, lParam);
  }
}

}  // namespace quorvane::ui
