#pragma once

// The text drawing that both kinds of label share: the form's labels (标签3 to 标签6), which
// fill their background first, and the caption label (透明标签1), which draws over whatever lies
// beneath it.

#include <windows.h>

#include <string_view>

namespace quorvane::ui {

enum class TextClip {
  kToRectangle,  // cut at the rectangle given
  kToWindow,     // not cut by the drawing: the label's window bounds what is shown
};

// Draws `text` in black as one line, left-aligned and centred vertically in `rect`, with a
// transparent background, in `font` or the default GUI font when it is null. An empty text
// draws nothing.
void DrawLabelText(HDC dc, const RECT& rect, std::wstring_view text, HFONT font, TextClip clip);

}  // namespace quorvane::ui
