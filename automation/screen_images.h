#pragma once
// The image built-ins' rules: PEEKCOLOR, CHKIMG and SAVEIMG over the
// screen (ImageSystem), the windows (WindowSystem) and the file system.
// Portable; messages and script variables stay with the built-ins
// (builtins/images.cpp).

#include <cstdint>
#include <optional>
#include <vector>

#include "automation/image_matcher.h"
#include "automation/image_system.h"
#include "automation/template_cache.h"
#include "automation/window_system.h"

namespace kova {
class RunContext;
class TextFileHost;
}  // namespace kova

namespace kova::automation {

// PEEKCOLOR: the colour reference at (x, y) after the origin transform, -1
// outside the virtual desktop. A copy that fails is retried every 200 ms
// until it succeeds or the run is stopping (then -1).
int64_t peekColor(RunContext& run, ImageSystem& images, WindowSystem& ws, int64_t x, int64_t y);

struct CheckImageRequest {
  u16 file;  // as the script gave it
  int mode = 0;
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int64_t n = 1;
  uint32_t mask = 0;  // below 0xFFFFFF (the built-in checks)
};

struct CheckImageResult {
  enum class Status { kSearched, kNotFound, kNotBitmap, kTooManyHits, kFailed } status = Status::kSearched;
  u16 templatePath;  // the ".BMP" name that was looked for
  // Hits in scan order, relative to the mouse origin.
  std::vector<ImageHit> hits;
  // n > 0: the n-th hit was found.
  bool found = false;
};

// The template's file: `file` with its extension replaced by ".BMP" (one
// added when it has none).
u16 templateFileName(const u16& file);

// CHKIMG's search; the stop form is off the screen while it runs.
CheckImageResult checkImage(RunContext& run, ImageSystem& images, WindowSystem& ws, TemplateFiles& files,
                            const CheckImageRequest& request);

// The search area of CHKIMG on the screen, and the origin the results are
// relative to: with a mouse-origin window, coordinates are relative to it
// and 0, 0 on an axis means its whole extent; without one, 0, 0 means the
// whole virtual desktop. Corners are clamped into the desktop and swapped
// when given in the wrong order.
struct SearchArea {
  ScreenRect rect;
  int32_t originX = 0, originY = 0;
};
struct OriginWindow {
  bool set = false;
  int32_t left = 0, top = 0, width = 0, height = 0;
};
SearchArea searchArea(const DesktopArea& desktop, const OriginWindow& origin, int64_t x1, int64_t y1, int64_t x2,
                      int64_t y2);

struct SaveImageRequest {
  u16 file;
  int64_t id = 0;  // 0: the whole virtual desktop
  // The part saved, relative to the top-left corner of the desktop, the
  // window or its client area; a width or height of 0 reaches the far edge.
  int64_t x = 0, y = 0, width = 0, height = 0;
  bool client = false;
  std::optional<int64_t> quality;  // JPEG quality 1..100
};

enum class ImageFileKind { kBmp, kJpeg };
// The name SAVEIMG writes and its kind: ".BMP" and ".JPG", ".JPE", ".JPEG"
// in any case choose the kind; another name gets ".jpg" appended when a
// JPEG quality was given, else ".bmp".
ImageFileKind savedFileName(const u16& file, bool qualityGiven, u16& name);

inline constexpr int kDefaultJpegQuality = 90;

// SAVEIMG: false when nothing could be captured or the file could not be
// written; `name` receives the name written to. The file is replaced as a
// whole: a failed save leaves no partial file.
bool saveImage(RunContext& run, ImageSystem& images, WindowSystem& ws, TextFileHost& files,
               const SaveImageRequest& request, u16& name);

}  // namespace kova::automation
