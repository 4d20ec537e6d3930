#include "ui/picture_box.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "ui/picture/picture_resource.h"

namespace quorvane::ui {
namespace {

constexpr const wchar_t* kPictureBoxClassName = L"QuorvanePictureBox";

// The PNG bytes that the program carries as a resource; empty when it carries none.
std::span<const std::uint8_t> EmbeddedPictureBytes() noexcept {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  const HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(QUORVANE_PICTURE_RESOURCE), RT_RCDATA);
  if (info == nullptr) {
    return {};
  }
  const HGLOBAL data = LoadResource(module, info);
  const void* bytes = data != nullptr ? LockResource(data) : nullptr;
  if (bytes == nullptr) {
    return {};
  }
  return {static_cast<const std::uint8_t*>(bytes), SizeofResource(module, info)};
}

}  // namespace

bool PictureBox::Create(HINSTANCE instance, HWND parent, int controlId, const Bounds& bounds,
                        PictureDisplayMode mode) {
  WNDCLASSEXW windowClass{};
  // Double-clicks arrive as such; the whole client area is redrawn after a resize.
  windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kPictureBoxClassName;
  // No background brush: the erase step paints nothing, WM_PAINT fills the whole box.
  if (!RegisterWindowClass(windowClass)) {
    return false;
  }
  background_ = GetSysColor(COLOR_BTNFACE);
  brush_.reset(CreateSolidBrush(background_));
  if (brush_.get() == nullptr) {
    return false;  // a box that cannot paint its background is not the box described
  }
  picture_ = DecodePicture(EmbeddedPictureBytes());
  mode_ = mode;
  if (!CreateWindowOfClass(0, kPictureBoxClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE,
                           bounds.left, bounds.top, bounds.width, bounds.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance)) {
    return false;
  }
  InvalidateRect(handle(), nullptr, FALSE);
  return true;
}

LRESULT PictureBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole client area itself
    case WM_PAINT:
      Paint();
      return 0;
    // Presses are the main window's business (it runs the greeting before they arrive here):
    // the box neither takes the focus, nor captures the mouse, nor repaints for them.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return 0;
    default:
      return DefaultHandling(message, wParam, lParam);
  }
}

void PictureBox::Paint() {
  PaintDc paint(handle());
  const HDC dc = paint.get();
  if (dc == nullptr) {
    return;
  }
  RECT client{};
  GetClientRect(handle(), &client);
  FillRect(dc, &client, brush_.get());
  if (!picture_) {
    return;
  }
  const Picture& picture = *picture_;
  const PictureRect target =
      FitPicture(mode_, client.right, client.bottom, picture.width, picture.height);

  // The composite lives for this paint only.
  const std::size_t size = picture.pixels.size();
  const std::unique_ptr<std::uint8_t[]> composite(new (std::nothrow) std::uint8_t[size]);
  if (!composite) {
    return;
  }
  CompositeOverBackground(picture, background_, {composite.get(), size});

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  // Averaging needs enough colours to show its averages; at 16 bits or fewer whole rows and
  // columns are dropped instead. The depth can change while the program runs.
  if (GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 16) {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);  // HALFTONE leaves the brush origin undefined
  } else {
    SetStretchBltMode(dc, COLORONCOLOR);
  }
  StretchDIBits(dc, target.x, target.y, target.width, target.height, 0, 0, picture.width,
                picture.height, composite.get(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace quorvane::ui
