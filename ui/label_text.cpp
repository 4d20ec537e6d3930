/*
 * Draws text for both label kinds. DT_NOPREFIX keeps '&' as it is, and kToWindow adds DT_NOCLIP,
 * so only the window bounds the text.
 */
#include "ui/label_text.h"

#include "ui/win32_handles.h"

namespace quorvane::ui {

void DrawLabelText(HDC dc, const RECT& rect, std::wstring_view text, HFONT font, TextClip clip) {
  if (text.empty()) {
    return;
  }
  const SelectedObject selectedFont(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT bounds = rect;
  UINT format = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX;
  if (clip == TextClip::kToWindow) {
    format |= DT_NOCLIP;
  }
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &bounds, format);
}

}  // namespace quorvane::ui
