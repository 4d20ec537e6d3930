#include "ui/window.h"

#include <algorithm>
#include <new>

#include "ui/fatal_error.h"

namespace quorvane::ui {

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) {
    return {};
  }
  // std::wstring keeps room for the terminating zero that GetWindowTextW writes; a text that
  // shrank in between is cut to what was copied.
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  text.resize(
      static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), length + 1))));
  return text;
}

Window::~Window() {
  DestroyDetached();
}

void Window::DestroyDetached() noexcept {
  if (handle_ != nullptr) {
    HWND window = handle_;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    handle_ = nullptr;
    DestroyWindow(window);
  }
}

bool Window::RegisterWindowClass(WNDCLASSEXW windowClass) {
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &Window::Procedure;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool Window::CreateWindowOfClass(DWORD exStyle, const wchar_t* className, const wchar_t* text,
                                 DWORD style, int left, int top, int width, int height, HWND parent,
                                 HMENU menuOrId, HINSTANCE instance) {
  return CreateWindowExW(exStyle, className, text, style, left, top, width, height, parent,
                         menuOrId, instance, this) != nullptr;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultHandling(message, wParam, lParam);
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam) noexcept {
  Window* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE && self == nullptr && lParam != 0) {
    // Only CreateWindowOfClass passes an object; a window of the class made by anyone else (no
    // create parameters) belongs to no object and behaves as a plain default window.
    self = static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self != nullptr) {
      self->handle_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) and after the object has let go.
  if (self == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }

  LRESULT result = 0;
  try {
    result = self->HandleMessage(message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    ExitWithFatalError(FatalError::kOutOfMemory);
  } catch (...) {
    ExitWithFatalError(FatalError::kUnexpected);
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
  }
  return result;
}

}  // namespace quorvane::ui
