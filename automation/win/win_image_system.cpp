// The screen for the image built-ins: pixels copied out of the display
// with BitBlt into DIB sections, and windows asked to paint themselves
// with PrintWindow.

#include <windows.h>

#include <cstring>

#include "automation/image_system.h"
#include "automation/win/win_windows.h"
#include "platform/win/handles.h"

namespace kova::automation {

namespace {

HWND hwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }

// A top-down DIB section of `width` x `height` pixels of `bits` bits
// (16: 5-5-5) selected into a memory DC; rows are DWORD-aligned.
class DibCanvas {
 public:
  DibCanvas(int32_t width, int32_t height, int bits) : width_(width), height_(height), bits_(bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    const win::WindowDc screen = win::windowDc(nullptr);
    if (!screen) return;
    dc_ = win::CreatedDc(::CreateCompatibleDC(screen.get()));
    if (!dc_) return;
    bitmap_ = win::GdiObject<HBITMAP>(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &pixels_, nullptr, 0));
    if (!bitmap_ || !pixels_) return;
    previous_ = ::SelectObject(dc_.get(), bitmap_.get());
  }
  ~DibCanvas() {
    if (previous_) ::SelectObject(dc_.get(), previous_);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  bool ready() const { return previous_ != nullptr; }
  HDC dc() const { return dc_.get(); }

  // The pixels as an image of `bits` / 8 bytes per pixel.
  Image image() const {
    ::GdiFlush();  // the DIB's memory is current only after GDI's batch ran
    Image out;
    out.width = width_, out.height = height_, out.bytesPerPixel = bits_ / 8;
    out.stride = ((size_t(width_) * size_t(bits_) + 31) / 32) * 4;
    const uint8_t* p = static_cast<const uint8_t*>(pixels_);
    out.pixels.assign(p, p + out.stride * size_t(height_));
    return out;
  }

 private:
  int32_t width_, height_;
  int bits_;
  win::CreatedDc dc_;
  win::GdiObject<HBITMAP> bitmap_;
  void* pixels_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

bool intersects(const RECT& a, const ScreenRect& b) {
  return a.left <= b.right && b.left < a.right && a.top <= b.bottom && b.top < a.bottom;
}

class WinImageSystem final : public ImageSystem {
 public:
  DesktopArea desktop() override {
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }

  int displayBytesPerPixel() override {
    const win::WindowDc screen = win::windowDc(nullptr);
    if (!screen) return 4;
    return ::GetDeviceCaps(screen.get(), PLANES) * ::GetDeviceCaps(screen.get(), BITSPIXEL) / 8;
  }

  // GetPixel of the screen DC copies the one pixel (about 0.02 ms, a
  // fiftieth of a DIB section made for it); CLR_INVALID when the copy
  // failed.
  std::optional<uint32_t> screenPixel(int32_t x, int32_t y) override {
    const win::WindowDc screen = win::windowDc(nullptr);
    if (!screen) return std::nullopt;
    const COLORREF c = ::GetPixel(screen.get(), x, y);
    if (c == CLR_INVALID) return std::nullopt;
    return c & 0xFFFFFF;
  }

  bool captureScreen(const ScreenRect& r, int bytesPerPixel, Image& out) override {
    if (r.width() <= 0 || r.height() <= 0) return false;
    DibCanvas canvas(r.width(), r.height(), bytesPerPixel * 8);
    const win::WindowDc screen = win::windowDc(nullptr);
    if (!canvas.ready() || !screen) return false;
    // CAPTUREBLT: layered windows are part of what the user sees.
    if (!::BitBlt(canvas.dc(), 0, 0, r.width(), r.height(), screen.get(), r.left, r.top, SRCCOPY | CAPTUREBLT))
      return false;
    out = canvas.image();
    return true;
  }

  bool windowUncovered(WindowHandle h, const ScreenRect& r) override {
    const DesktopArea d = desktop();
    if (r.left < d.left || r.top < d.top || r.right >= d.left + d.width || r.bottom >= d.top + d.height) return false;
    HWND window = hwnd(h);
    if (!::IsWindowVisible(window) || ::IsIconic(window)) return false;
    // Every visible window above the top-level one, in z-order, must stay
    // clear of the rectangle; so must the siblings above each child on the
    // way down to a control.
    for (HWND level = window; level; level = ::GetAncestor(level, GA_PARENT)) {
      if (level == ::GetDesktopWindow()) break;
      for (HWND above = ::GetWindow(level, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV)) {
        RECT a;
        if (::IsWindowVisible(above) && ::GetWindowRect(above, &a) && intersects(a, r)) return false;
      }
    }
    return true;
  }

  bool paintWindow(WindowHandle h, bool client, Image& out) override {
    HWND window = hwnd(h);
    RECT rect;
    if (!(client ? ::GetClientRect(window, &rect) : ::GetWindowRect(window, &rect))) return false;
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    DibCanvas canvas(width, height, 32);
    if (!canvas.ready()) return false;
    // PW_RENDERFULLCONTENT (2) also gets content drawn by composition
    // (browsers, modern frameworks) on systems that have it.
    constexpr UINT kRenderFullContent = 2;
    if (!::PrintWindow(window, canvas.dc(), (client ? PW_CLIENTONLY : 0) | kRenderFullContent)) return false;
    out = canvas.image();
    return true;
  }

  void moveWindow(WindowHandle h, int32_t x, int32_t y) override {
    ::SetWindowPos(hwnd(h), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
};

}  // namespace

ImageSystem* hostImageSystem() {
  static WinImageSystem system;
  return &system;
}

}  // namespace kova::automation
