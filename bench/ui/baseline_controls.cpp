// The fair yardstick for the program's start-up: a window with the same 23 standard controls
// (common controls 6, the default GUI font, the radio buttons inside their group boxes, the same
// styles, geometry and texts), each created directly in place and visible in the still hidden
// window, which is then shown. It has no logic of its own: no handlers, no keyboard step, no
// self-drawn controls (the labels and the picture box are plain static controls), no picture.
#include <windows.h>

#include <commctrl.h>

#include "ui/layout/control_list.h"

namespace {

using quorvane::ui::ControlKind;
using quorvane::ui::ControlSpec;
using quorvane::ui::kControlList;

LRESULT CALLBACK BaselineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

struct ClassAndStyle {
  DWORD exStyle;
  const wchar_t* className;
  DWORD style;
};

ClassAndStyle StandardControlFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEditBox:
      return {WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL};
    case ControlKind::kLabel:
      return {0, L"STATIC", SS_LEFT | SS_CENTERIMAGE};
    case ControlKind::kGroupBox:
      return {0, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN};
    case ControlKind::kPushButton:
      return {0, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE};
    case ControlKind::kRadioButton:
      return {0, L"BUTTON", WS_TABSTOP | BS_AUTORADIOBUTTON | BS_MULTILINE};
    case ControlKind::kPictureBox:
      return {0, L"STATIC", WS_CLIPSIBLINGS};
    case ControlKind::kTransparentLabel:
      return {WS_EX_TRANSPARENT, L"STATIC", SS_LEFT | SS_CENTERIMAGE};
  }
  return {0, L"STATIC", 0};
}

HWND CreateInPlace(HINSTANCE instance, HWND parent, const ControlSpec& control, HGDIOBJ font) {
  const ClassAndStyle kind = StandardControlFor(control.kind);
  HWND window = CreateWindowExW(
      kind.exStyle, kind.className, control.text, WS_CHILD | WS_VISIBLE | kind.style,
      control.bounds.left, control.bounds.top, control.bounds.width, control.bounds.height, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX commonControls{sizeof(commonControls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&commonControls);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = BaselineProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"BaselineControls";
  RegisterClassExW(&windowClass);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - quorvane::ui::kMainFormOuterWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - quorvane::ui::kMainFormOuterHeight) / 2;
  HWND window =
      CreateWindowExW(0, windowClass.lpszClassName, quorvane::ui::kMainFormCaption,
                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                      left, top, quorvane::ui::kMainFormOuterWidth,
                      quorvane::ui::kMainFormOuterHeight, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return -1;
  }

  // In list order, which is the drawing order among siblings: a new child goes below the
  // siblings made before it. Each group box is followed by its two options, made inside it.
  const HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  for (const ControlSpec& control : kControlList) {
    if (control.container) {
      continue;
    }
    HWND made = CreateInPlace(instance, window, control, font);
    if (control.kind == ControlKind::kGroupBox) {
      for (const ControlSpec& option : kControlList) {
        if (option.container == control.id) {
          CreateInPlace(instance, made, option, font);
        }
      }
    }
  }

  ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
