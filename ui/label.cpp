/*
 * Implements the program-drawn label. Create registers the window class and creates the child
 * window. HandleMessage sends WM_PAINT and WM_PRINTCLIENT to Draw, and keeps the font from
 * WM_SETFONT in font_ for Draw and WM_GETFONT. A text change requests a repaint.
 */
#include "ui/label.h"

#include "ui/label_text.h"
#include "ui/win32_handles.h"

namespace quorvane::ui {
namespace {

constexpr const wchar_t* kLabelClassName = L"QuorvaneLabel";

}  // namespace

bool Label::Create(HINSTANCE instance, HWND parent, int controlId, const Bounds& bounds,
                   const wchar_t* text) {
  WNDCLASSEXW windowClass{};
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kLabelClassName;
  // No background brush: the paint fills the whole rectangle itself.
  if (!RegisterWindowClass(windowClass)) {
    return false;
  }
  // For a child window, the control identifier is passed in the HMENU parameter.
  return CreateWindowOfClass(0, kLabelClassName, text, WS_CHILD | WS_VISIBLE, bounds.left,
                             bounds.top, bounds.width, bounds.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance);
}

LRESULT Label::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintDc dc(handle());
      Draw(dc.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      // WM_PRINTCLIENT carries the target DC in wParam, so no BeginPaint is involved.
      Draw(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the background
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      // LOWORD of lParam is the redraw flag. The erase argument is FALSE because Draw fills the
      // rectangle itself.
      if (LOWORD(lParam) != 0) {
        InvalidateRect(handle(), nullptr, FALSE);
      }
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
      // Default handling stores the new text first, so the repaint reads it through WindowText.
      const LRESULT result = DefaultHandling(message, wParam, lParam);
      InvalidateRect(handle(), nullptr, FALSE);
      return result;
    }
    default:
      return DefaultHandling(message, wParam, lParam);
  }
}

void Label::Draw(HDC dc) {
  RECT client{};
  GetClientRect(handle(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  DrawLabelText(dc, client, WindowText(handle()), font_, TextClip::kToRectangle);
}

}  // namespace quorvane::ui
