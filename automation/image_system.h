#pragma once
// The screen as the image built-ins (PEEKCOLOR, CHKIMG, SAVEIMG) see it:
// pixels copied out of the display and windows asked to paint themselves.
// The Windows build implements it in automation/win/win_image_system.cpp;
// the native build has none (hostImageSystem() is null) and the built-ins
// report that they are not available on this platform.

#include <cstdint>
#include <optional>

#include "automation/image.h"
#include "automation/input_system.h"
#include "automation/window_system.h"

namespace kova::automation {

// A rectangle of the screen, both corners included.
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
};

class ImageSystem {
 public:
  virtual ~ImageSystem() = default;

  // The virtual desktop: every monitor together.
  virtual DesktopArea desktop() = 0;
  // Bytes per pixel of the display: planes x bits per pixel / 8.
  virtual int displayBytesPerPixel() = 0;
  // The colour reference of one screen pixel; none when the copy failed
  // (a secure desktop, a display being switched).
  virtual std::optional<uint32_t> screenPixel(int32_t x, int32_t y) = 0;
  // Copies `r` (inside the virtual desktop) of the screen into an image of
  // `bytesPerPixel` bytes (2: 5-5-5, 3 or 4). False when the copy failed.
  virtual bool captureScreen(const ScreenRect& r, int bytesPerPixel, Image& out) = 0;
  // True when every pixel of the window's rectangle `r` (screen
  // coordinates) shows the window itself: it lies on the desktop and no
  // other visible window above it overlaps it.
  virtual bool windowUncovered(WindowHandle h, const ScreenRect& r) = 0;
  // Asks the window to paint itself into a 4-byte image of its whole
  // window (client: its client area): works while it is covered or off
  // the screen, as far as the window's painting answers the request.
  virtual bool paintWindow(WindowHandle h, bool client, Image& out) = 0;
  // Moves a window without activating, sizing or re-stacking it (CHKIMG
  // puts the stop form out of the way with it).
  virtual void moveWindow(WindowHandle h, int32_t x, int32_t y) = 0;
};

// The implementation of this build; null where there is no screen.
ImageSystem* hostImageSystem();

}  // namespace kova::automation
