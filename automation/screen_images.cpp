/*
 * Screen-image built-ins: reading one pixel (peekColor), finding a template bitmap on the screen
 * (checkImage), and saving part of the screen or a window as a BMP or JPEG file (saveImage).
 * Script coordinates go through the mouse origin kept in InputState: in mode 2 through the origin
 * window's client area, otherwise through originTransform. searchArea turns a script range into a
 * desktop rectangle, and hits are made origin-relative again. checkImage keeps the stop form off
 * screen through StopFormAside for its whole run, takes the template from the run's template
 * cache, captures the area, brings the capture to the template's pixel form and calls
 * findTemplate.
 */
#include "automation/screen_images.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "automation/bmp_file.h"
#include "automation/input.h"
#include "automation/jpeg_file.h"
#include "automation/own_forms.h"
#include "automation/window_ids.h"
#include "engine/run_context.h"
#include "platform/platform.h"
#include "util/text_writer.h"

namespace kova::automation {

namespace {

// Where the stop form goes while CHKIMG looks at the screen.
constexpr int32_t kOffScreenTop = -999999;

// Script coordinates are clamped to +-2^40, far outside any desktop,
// before the origin's offset is added: the addition cannot overflow, and a
// point off every desktop stays off it.
constexpr int64_t kFarCoordinate = int64_t(1) << 40;

// For example, 2^41 becomes 2^40 and -5 stays -5.
int64_t farClamp(int64_t v) { return std::clamp<int64_t>(v, -kFarCoordinate, kFarCoordinate); }

// Puts the stop form (when the program shows one) above the screen for the
// guard's life, so that it never hides what is searched; back on every path.
class StopFormAside {
 public:
  // Any failed check leaves form_ at 0, so the destructor moves nothing; place_ is read before the
  // move so the form returns to where it was, with its left edge never changed.
  StopFormAside(ImageSystem& images, WindowSystem& ws) : images_(images) {
    form_ = ownForm(OwnForm::kStopForm);
    if (form_ == 0 || !ws.isWindow(form_) || !ws.isVisible(form_) || !ws.windowRect(form_, place_)) {
      form_ = 0;
      return;
    }
    images_.moveWindow(form_, place_.left, kOffScreenTop);
  }
  ~StopFormAside() {
    if (form_ != 0) images_.moveWindow(form_, place_.left, place_.top);
  }
  StopFormAside(const StopFormAside&) = delete;
  StopFormAside& operator=(const StopFormAside&) = delete;

 private:
  ImageSystem& images_;
  WindowHandle form_ = 0;
  WindowRect place_;
};

// The mouse origin's window as the image built-ins use it: mode 0 its
// window rectangle, modes 1 and 2 (whose coordinates are client
// coordinates) its client area. Not set without an origin, or when the
// window is gone or minimised.
OriginWindow originWindow(RunContext& run, WindowSystem& ws) {
  const InputState& s = automationState(run).input;
  OriginWindow o;
  if (s.originId == 0) return o;
  // In mode 2 the handle stored by MOUSEORG is used instead of a new lookup of the ID.
  const WindowHandle h = s.originMode == 2 ? s.messageWindow : handleFromId(run, ws, s.originId);
  if (h == 0 || !ws.isWindow(h) || ws.isMinimised(h)) return o;
  WindowRect r;
  if (!(s.originMode == 0 ? ws.windowRect(h, r) : ws.clientRect(h, r))) return o;
  o.set = true;
  o.left = r.left, o.top = r.top, o.width = r.width(), o.height = r.height();
  return o;
}

// Maps one axis of a script range onto the desktop. Both ends 0 means the whole origin window, or
// the whole desktop without one. Example: desktop left 0 width 1920, origin left 100 width 300, a
// = b = 0: b becomes 299, then a = 100, b = 399. With no origin, a = 50, b = 2000 clamps b to
// 1919. std::max(size, 1) keeps a zero size from putting the high end below the low one.
void searchAxis(int64_t& a, int64_t& b, int32_t desktopLow, int32_t desktopSize, bool originSet, int32_t originLow,
                int32_t originSize) {
  a = farClamp(a), b = farClamp(b);
  if (originSet) {
    if (a == 0 && b == 0) b = std::max(originSize, 1) - 1;
    a += originLow, b += originLow;
  } else if (a == 0 && b == 0) {
    a = desktopLow;
    b = int64_t(desktopLow) + std::max(desktopSize, 1) - 1;
  }
  const int64_t high = int64_t(desktopLow) + std::max(desktopSize, 1) - 1;
  a = std::clamp<int64_t>(a, desktopLow, high);
  b = std::clamp<int64_t>(b, desktopLow, high);
  if (a > b) std::swap(a, b);
}

// Only the tail of `s` is uppercased, so `suffix` must be given in upper case.
bool endsWithNoCase(const u16& s, u16v suffix) {
  return s.size() >= suffix.size() && upperAscii(u16v(s).substr(s.size() - suffix.size())) == suffix;
}

// The extension's start in `file` (its last '.' after the last folder
// separator), or npos.
size_t extensionStart(const u16& file) {
  const size_t dot = file.find_last_of(u'.');
  const size_t sep = file.find_last_of(u"\\/:");
  // A dot before the last separator belongs to a folder name: "a.b\\c" has no extension.
  if (dot == u16::npos || (sep != u16::npos && dot < sep)) return u16::npos;
  return dot;
}

// The caller keeps x0 + w and y0 + h inside `src`; the palette is copied so 1-byte images keep
// their colours.
Image crop(const Image& src, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  Image out = Image::blank(w, h, src.bytesPerPixel);
  out.palette = src.palette;
  const size_t bytes = size_t(w) * size_t(src.bytesPerPixel);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(out.row(y), src.row(y0 + y) + size_t(x0) * size_t(src.bytesPerPixel), bytes);
  return out;
}

// The part [x, x + width) of an extent of `size` pixels: clamped inside,
// a width of 0 (or one past the end) reaching the far edge. False when
// nothing is left.
bool part(int64_t x, int64_t width, int32_t size, int32_t& from, int32_t& length) {
  // With size 800: x = -5, width 0 gives from 0, length 800; x = 900 is clamped to 799 and gives
  // length 1; x = 100, width 1000 gives length 700.
  if (size <= 0) return false;
  x = std::clamp<int64_t>(x, 0, size - 1);
  if (width <= 0 || width > size - x) width = size - x;
  from = int32_t(x), length = int32_t(width);
  return true;
}

}  // namespace

// -1 when the run stops or the point lies off the desktop; otherwise the colour screenPixel
// reports.
int64_t peekColor(RunContext& run, ImageSystem& images, WindowSystem& ws, int64_t x, int64_t y) {
  AutomationState& state = automationState(run);
  // One at a time per engine.
  while (state.peekColorBusy.exchange(true)) {
    if (run.stopping()) return -1;
    run.pumpMessages(2);
  }
  // Clears the busy flag on every return below.
  struct Release {
    std::atomic<bool>& busy;
    ~Release() { busy = false; }
  } release{state.peekColorBusy};

  x = farClamp(x), y = farClamp(y);
  const InputState& s = state.input;
  if (s.originMode == 2) {
    const OriginWindow o = originWindow(run, ws);
    x += o.left, y += o.top;
  } else {
    originTransform(run, ws, x, y);
  }
  const DesktopArea d = images.desktop();
  // The right and bottom edges are summed in 64 bits, so a desktop near the int32 limit cannot
  // overflow.
  if (x < d.left || y < d.top || x >= int64_t(d.left) + d.width || y >= int64_t(d.top) + d.height) return -1;
  // A failed read is retried every 200 ms until it succeeds or the run stops.
  for (;;) {
    if (const std::optional<uint32_t> c = images.screenPixel(int32_t(x), int32_t(y))) return *c;
    if (run.stopping()) return -1;
    run.platform().sleepMs(200);
    run.pumpMessages(80);
  }
}

SearchArea searchArea(const DesktopArea& desktop, const OriginWindow& origin, int64_t x1, int64_t y1, int64_t x2,
                      int64_t y2) {
  searchAxis(x1, x2, desktop.left, desktop.width, origin.set, origin.left, origin.width);
  searchAxis(y1, y2, desktop.top, desktop.height, origin.set, origin.top, origin.height);
  SearchArea a;
  a.rect = {int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)};
  // The origin is kept only when set, so checkImage can turn hits back into origin-relative
  // positions.
  if (origin.set) a.originX = origin.left, a.originY = origin.top;
  return a;
}

// "pic.png" becomes "pic.BMP"; "pic" also becomes "pic.BMP".
u16 templateFileName(const u16& file) {
  const size_t dot = extensionStart(file);
  return (dot == u16::npos ? file : file.substr(0, dot)) + u".BMP";
}

CheckImageResult checkImage(RunContext& run, ImageSystem& images, WindowSystem& ws, TemplateFiles& files,
                            const CheckImageRequest& request) {
  CheckImageResult result;
  // n = 0 counts as 1; a negative n sets stopAt to 0 and leaves `found` false.
  const int64_t n = request.n == 0 ? 1 : request.n;
  StopFormAside aside(images, ws);

  const int displayBytes = images.displayBytesPerPixel();
  result.templatePath = templateFileName(request.file);
  std::shared_ptr<const Image> pattern;
  switch (templateCache(run).get(files, result.templatePath, request.mode, request.mask, displayBytes, pattern)) {
    case TemplateLoad::kNotFound: result.status = CheckImageResult::Status::kNotFound; return result;
    case TemplateLoad::kNotBitmap: result.status = CheckImageResult::Status::kNotBitmap; return result;
    case TemplateLoad::kReady: break;
  }

  const SearchArea area = searchArea(images.desktop(), originWindow(run, ws), request.x1, request.y1, request.x2,
                                     request.y2);
  // The capture follows the display: 4 bytes on a 32-bit display, 2 on a
  // 16-bit one, else 3.
  const int captureBytes = displayBytes == 4 ? 4 : displayBytes == 2 ? 2 : 3;
  Image screen;
  if (!images.captureScreen(area.rect, captureBytes, screen)) {
    result.status = CheckImageResult::Status::kFailed;
    return result;
  }
  if (request.mode == -1) screen = toFixedPalette(screen);
  else if (pattern->bytesPerPixel == 3 && screen.bytesPerPixel != 3) screen = toBgr24(screen);
  else if (pattern->bytesPerPixel == 4 && screen.bytesPerPixel != 4) screen = toBgrx32(screen);

  std::vector<ImageHit> hits;
  // A template larger than the capture ends with no hits and the result's status left as it was.
  if (pattern->width > screen.width || pattern->height > screen.height) return result;
  // In mode -1 a 1x1 template counts as one hit at the area's top-left without any matching.
  if (request.mode == -1 && pattern->width == 1 && pattern->height == 1) {
    hits.push_back({0, 0});
  } else {
    MatchRequest match;
    if (request.mode >= 1 && request.mode <= 4) match.transparent = static_cast<TransparentCorner>(request.mode);
    match.ignoredBits = request.mask;
    // The search stops after n hits, at most kMaxImageHits + 1; findTemplate reports reaching that
    // limit as kTooManyHits.
    match.stopAt = n > 0 ? size_t(std::min<int64_t>(n, int64_t(kMaxImageHits) + 1)) : 0;
    if (findTemplate(screen, *pattern, match, hits) == MatchOutcome::kTooManyHits) {
      result.status = CheckImageResult::Status::kTooManyHits;
      return result;
    }
  }
  for (ImageHit& h : hits) {
    // From capture coordinates to script coordinates: the area's screen position minus the
    // origin's.
    h.x += area.rect.left - area.originX;
    h.y += area.rect.top - area.originY;
  }
  // Found only when exactly n hits were collected.
  result.found = n > 0 && int64_t(hits.size()) == n;
  result.hits = std::move(hits);
  return result;
}

// A JPEG or BMP extension, in any case, keeps the name as given; any other name gets ".jpg" when a
// quality was given, else ".bmp", so "shot.png" with a quality becomes "shot.png.jpg".
ImageFileKind savedFileName(const u16& file, bool qualityGiven, u16& name) {
  name = file;
  if (endsWithNoCase(file, u".JPG") || endsWithNoCase(file, u".JPE") || endsWithNoCase(file, u".JPEG"))
    return ImageFileKind::kJpeg;
  if (endsWithNoCase(file, u".BMP")) return ImageFileKind::kBmp;
  name += qualityGiven ? u".jpg" : u".bmp";
  return qualityGiven ? ImageFileKind::kJpeg : ImageFileKind::kBmp;
}

bool saveImage(RunContext& run, ImageSystem& images, WindowSystem& ws, TextFileHost& files,
               const SaveImageRequest& request, u16& name) {
  // The name is set before the empty check, so the caller has it even when this fails.
  const ImageFileKind kind = savedFileName(request.file, request.quality.has_value(), name);
  if (request.file.empty()) return false;
  Image image;
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (request.id == 0) {
    const DesktopArea d = images.desktop();
    if (!part(request.x, request.width, d.width, x, w) || !part(request.y, request.height, d.height, y, h))
      return false;
    // Corners are inclusive: the last pixel is at left + w - 1.
    if (!images.captureScreen({d.left + x, d.top + y, d.left + x + w - 1, d.top + y + h - 1}, 4, image)) return false;
  } else {
    const WindowHandle window = handleFromId(run, ws, request.id);
    WindowRect r;
    if (window == 0 || !(request.client ? ws.clientRect(window, r) : ws.windowRect(window, r))) return false;
    if (!part(request.x, request.width, r.width(), x, w) || !part(request.y, request.height, r.height(), y, h))
      return false;
    const ScreenRect onScreen{r.left + x, r.top + y, r.left + x + w - 1, r.top + y + h - 1};
    // What the user sees when nothing covers it; otherwise the window is
    // asked to paint itself.
    if (images.windowUncovered(window, onScreen)) {
      if (!images.captureScreen(onScreen, 4, image)) return false;
    } else {
      Image whole;
      // The painted image may be smaller than the rectangle read earlier, so the part is checked
      // against it before crop.
      if (!images.paintWindow(window, request.client, whole) || x + w > whole.width || y + h > whole.height)
        return false;
      image = crop(whole, x, y, w, h);
    }
  }
  std::string bytes;
  if (kind == ImageFileKind::kJpeg) {
    std::optional<std::string> jpeg =
        encodeJpeg(image, int(std::clamp<int64_t>(request.quality.value_or(kDefaultJpegQuality), 1, 100)));
    if (!jpeg) return false;
    bytes = std::move(*jpeg);
  } else {
    bytes = writeBmp(image);
    if (bytes.empty()) return false;
  }
  return writeTextFile(name, bytes, files);
}

}  // namespace kova::automation
