#include "ui/window_form_access.h"

#include <windows.h>

#include "wintext/text_encoding.h"

namespace quorvane::ui {

bool WindowFormAccess::IsChecked(Control radioButton) {
  return SendMessageW(form_.ControlWindow(radioButton), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string WindowFormAccess::GetText(Control editBox) {
  return wintext::Cp936FromWide(WindowText(form_.ControlWindow(editBox)));
}

void WindowFormAccess::SetText(Control editBox, std::string_view text) {
  SetWindowTextW(form_.ControlWindow(editBox), wintext::WideFromCp936(text).c_str());
}

int WindowFormAccess::ShowMessage(std::string_view text, unsigned buttonCode,
                                  std::string_view title) {
  const std::wstring wideText = wintext::WideFromCp936(text);
  const std::wstring wideTitle = wintext::WideFromCp936(title);
  form_.RememberFocus();
  const int pressed =
      MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), buttonCode | MB_TASKMODAL);
  form_.RegainActivationAfterModal();
  // A box with the single OK button counts every way of closing it (OK, Enter, Space, Esc, its
  // close button) as OK, which is button number 0; so does a box that could not be shown.
  if ((buttonCode & MB_TYPEMASK) == MB_OK || pressed == IDOK || pressed == 0) {
    return 0;
  }
  return pressed;
}

}  // namespace quorvane::ui
