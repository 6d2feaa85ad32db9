// The image built-ins' portable rules (automation/screen_images.h and
// automation/template_cache.h) over a fake screen, a fake desktop of
// windows and in-memory template files: the template cache of a polling
// loop, the search area and its origin, CHKIMG's hits and pixel forms, the
// stop form kept out of the capture, PEEKCOLOR's origin and retries, and
// SAVEIMG's files read back from a real temporary folder.

#include "automation/screen_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/bmp_file.h"
#include "automation/image.h"
#include "automation/input.h"
#include "automation/jpeg_file.h"
#include "automation/own_forms.h"
#include "automation/template_cache.h"
#include "automation/window_ids.h"
#include "forwarding_platform.h"
#include "script_test_support.h"
#include "stub_window_system.h"

namespace kova::automation {
namespace {

// --- Images ------------------------------------------------------------------

// A colour that differs from its neighbours everywhere: a template cut out
// of a noise image is found at its own place only.
uint32_t noise(int32_t x, int32_t y) {
  // Both coordinates are mixed into one word, and its high bits are folded down twice. Only the
  // low 24 bits are kept, so the pad byte of each pixel is zero and never makes two pixels differ.
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ 0x9E3779B9u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h & 0xFFFFFF;
}

// Writes one pixel into a 4-byte image with no bounds check, so x and y must lie inside the image.
// The word is copied in the machine's byte order, the same way bgrx reads it back.
void put(Image& image, int32_t x, int32_t y, uint32_t bgrx) {
  std::memcpy(image.row(y) + size_t(x) * 4, &bgrx, 4);
}

// Every pixel gets the same word; the hit and stop-form tests use plain screens and one-pixel
// templates that match at every place.
Image solid(int32_t w, int32_t h, uint32_t bgrx) {
  Image image = Image::blank(w, h, 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) put(image, x, y, bgrx);
  return image;
}

// The seed shifts the pattern sideways: pixel (x, y) of noiseImage(w, h, s) equals pixel (x + s,
// y) of the unshifted noise. This lets scenes use screens that differ from the fixture's default
// one.
Image noiseImage(int32_t w, int32_t h, int32_t seed = 0) {
  Image image = Image::blank(w, h, 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) put(image, x, y, noise(x + seed, y));
  return image;
}

// A smooth picture (JPEG keeps it within a few levels).
Image smoothImage(int32_t w, int32_t h) {
  // Red rises from 0 at the left edge to 255 at the right, green from top to bottom, and blue
  // stays fixed. For w = 64, column 32 gets red 32 * 255 / 63 = 129. Both w and h must be at least
  // 2, or the divisions are by zero.
  Image image = Image::blank(w, h, 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      put(image, x, y, uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 | 0x80);
  return image;
}

// The part of a 4-byte image at (x, y), w x h.
Image cut(const Image& src, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Reads through bgrx and writes through put, so the result is always 4-byte. The rectangle must
  // lie wholly inside src, because neither call clips.
  Image out = Image::blank(w, h, 4);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) put(out, i, j, src.bgrx(x + i, y + j));
  return out;
}

// Pastes with no clipping: src placed at (x, y) must fit inside dst.
void paste(Image& dst, const Image& src, int32_t x, int32_t y) {
  for (int32_t j = 0; j < src.height; ++j)
    for (int32_t i = 0; i < src.width; ++i) put(dst, x + i, y + j, src.bgrx(i, j));
}

::testing::AssertionResult samePixels(const Image& got, const Image& want, int tolerance = 0) {
  // Sizes are compared first, so a wrongly sized result is reported as such rather than as a pixel
  // read out of range.
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure()
           << "size " << got.width << "x" << got.height << ", want " << want.width << "x" << want.height;
  for (int32_t y = 0; y < want.height; ++y)
    for (int32_t x = 0; x < want.width; ++x) {
      const uint32_t a = got.bgrx(x, y), b = want.bgrx(x, y);
      // Only the three colour bytes (shifts 0, 8 and 16) are compared, and the pad byte is
      // ignored. Tolerance is a number of levels per channel: the JPEG tests allow 12, or 6 at the
      // best quality. The first pixel outside it is reported in hex.
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << std::hex << a << ", want " << b;
    }
  return ::testing::AssertionSuccess();
}

// A 16-bit (5-5-5, uncompressed, bottom-up) BMP file of `image`: writeBmp
// writes 24 bits only, and a template drawn on a 16-bit display is 16-bit.
std::string bmp16(const Image& image) {
  // The image is first reduced to two bytes per pixel. Each stored row is padded to a multiple of
  // four bytes; for example, width 5 gives 10 bytes, rounded up to 12.
  const Image p = toRgb555(image);
  const uint32_t rowBytes = (uint32_t(p.width) * 2 + 3) & ~3u;
  const uint32_t dataSize = rowBytes * uint32_t(p.height);
  std::string b;
  auto le16 = [&](uint32_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
  };
  auto le32 = [&](uint32_t v) {
    le16(v & 0xFFFF);
    le16(v >> 16);
  };
  b += "BM";
  // File header: the total size, a reserved zero, and the pixel data offset of 54 (the 14-byte
  // file header plus the 40-byte info header).
  le32(54 + dataSize), le32(0), le32(54);
  // Info header: its own size, the width, a positive height (which makes the rows bottom-up), one
  // plane and 16 bits per pixel.
  le32(40), le32(uint32_t(p.width)), le32(uint32_t(p.height)), le16(1), le16(16);
  // No compression, the pixel data size, the two resolution fields, and zero palette entries, so
  // the 5-5-5 form is implied.
  le32(0), le32(dataSize), le32(2835), le32(2835), le32(0), le32(0);
  // Because the height is positive, the last image row is written first.
  for (int32_t y = p.height - 1; y >= 0; --y) {
    // Each row holds width * 2 bytes of pixels and is then zero-padded to the stride computed
    // above.
    std::string row(reinterpret_cast<const char*>(p.row(y)), size_t(p.width) * 2);
    row.resize(rowBytes, '\0');
    b += row;
  }
  return b;
}

// --- Fakes -------------------------------------------------------------------

constexpr WindowHandle kStopFormHandle = 0x5150;

// A screen held in a 4-byte image covering the virtual desktop.
class FakeImageSystem final : public ImageSystem {
 public:
  // One recorded moveWindow call. The defaulted equality lets the stop-form tests compare whole
  // move lists.
  struct Move {
    WindowHandle h;
    int32_t x, y;
    bool operator==(const Move&) const = default;
  };

  // The desktop is {left, top, width, height}; this default matches the 64 x 48 noise screen
  // below. Any change must go through setDesktop, so that the two stay the same size.
  DesktopArea area{0, 0, 64, 48};
  Image screen = noiseImage(64, 48);
  // What displayBytesPerPixel answers. The tests use 1 to 4 to check which pixel form the capture
  // is asked for.
  int displayBytes = 4;
  // screenPixel fails this many times before it answers.
  int pixelFailures = 0;
  // Runs at each failed pixel read. This lets a test raise a stop request while a retry is under
  // way.
  std::function<void()> onPixelFailure;
  // Counts every call, failed ones included, so a test can tell how many tries were made and
  // whether an out-of-desktop point was ever asked for.
  int pixelReads = 0;
  // When set, captureScreen still records the request before failing, so the stop-form tests see
  // where the form was.
  bool captureFails = false;
  // Each capture request's rectangle and pixel size, kept whether or not the capture succeeded.
  std::vector<ScreenRect> captured;
  std::vector<int> capturedBytes;
  // Where the stop form had been moved to when each capture was taken
  // (none: it had not been moved).
  std::vector<std::optional<std::pair<int32_t, int32_t>>> formAtCapture;
  // Every moveWindow call, for any handle, in order.
  std::vector<Move> moves;
  // Windows: what windowUncovered answers and what paintWindow paints.
  bool uncovered = true;
  // The rectangles windowUncovered was asked about. A covered window (uncovered false) must be
  // painted instead of copied.
  std::vector<ScreenRect> uncoveredAsked;
  bool paintWorks = true;
  // What paintWindow hands back: the whole-window picture or the client picture, whichever the
  // call asks for.
  Image painted, paintedClient;
  // The client flag of each paint request, recorded even when painting fails.
  std::vector<bool> paintedAsClient;

  // The content must be 4-byte and exactly a.width x a.height, because at() and cut() index it
  // from the area's corner.
  void setDesktop(DesktopArea a, Image content) {
    area = a;
    screen = std::move(content);
  }
  // The screen pixel at screen coordinates (x, y), 4-byte form.
  uint32_t at(int32_t x, int32_t y) const { return screen.bgrx(x - area.left, y - area.top); }

  DesktopArea desktop() override { return area; }
  int displayBytesPerPixel() override { return displayBytes; }
  // Answers nullopt while pixelFailures lasts, counting it down and calling onPixelFailure each
  // time. After that, a point off the desktop fails the test, so the code under test must
  // range-check before it reads. The answer is a colour reference, not the 4-byte form.
  std::optional<uint32_t> screenPixel(int32_t x, int32_t y) override {
    ++pixelReads;
    if (pixelFailures > 0) {
      --pixelFailures;
      if (onPixelFailure) onPixelFailure();
      return std::nullopt;
    }
    if (!inside(x, y)) {
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") read off the desktop";
      return std::nullopt;
    }
    return colorRefFromBgrx(at(x, y));
  }
  // The rectangle, the pixel size and the stop form's place are recorded before the failure check,
  // so a failed capture is still visible to the tests.
  bool captureScreen(const ScreenRect& r, int bytesPerPixel, Image& out) override {
    captured.push_back(r);
    capturedBytes.push_back(bytesPerPixel);
    formAtCapture.push_back(formPlace);
    if (captureFails) return false;
    // Both corners of a ScreenRect are inside it, so the right and bottom edges must themselves
    // lie on the desktop, and an empty or reversed rectangle is a test failure.
    if (r.width() <= 0 || r.height() <= 0 || !inside(r.left, r.top) || !inside(r.right, r.bottom)) {
      ADD_FAILURE() << "capture {" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                    << "} reaches off the desktop";
      return false;
    }
    const Image part = cut(screen, r.left - area.left, r.top - area.top, r.width(), r.height());
    // Converted to the form that was asked for: 2 bytes to 5-5-5, 3 bytes to 24-bit, anything else
    // left as the 4-byte cut.
    out = bytesPerPixel == 2 ? toRgb555(part) : bytesPerPixel == 3 ? toBgr24(part) : part;
    return true;
  }
  bool windowUncovered(WindowHandle, const ScreenRect& r) override {
    uncoveredAsked.push_back(r);
    return uncovered;
  }
  // The picture is handed out whole. Cutting out the requested part and checking its size is left
  // to the code under test.
  bool paintWindow(WindowHandle, bool client, Image& out) override {
    paintedAsClient.push_back(client);
    if (!paintWorks) return false;
    out = client ? paintedClient : painted;
    return true;
  }
  // Only moves of the stop form's handle change formPlace, which captureScreen records at each
  // capture.
  void moveWindow(WindowHandle h, int32_t x, int32_t y) override {
    moves.push_back({h, x, y});
    if (h == kStopFormHandle) formPlace = std::make_pair(x, y);
  }

 private:
  // Sums are taken in 64 bits, so left + width cannot overflow for any desktop size.
  bool inside(int64_t x, int64_t y) const {
    return x >= area.left && y >= area.top && x < int64_t(area.left) + area.width &&
           y < int64_t(area.top) + area.height;
  }
  // Empty until the stop form has been moved once; after that it holds the form's last position.
  std::optional<std::pair<int32_t, int32_t>> formPlace;
};

// Windows the tests name: each with its window and client rectangle.
class FakeWindows final : public kova::testing::StubWindowSystem {
 public:
  // Rectangles here give the far edges exclusively: a window at (-20, 4)-(20, 24) is captured as
  // {-20, 4, 19, 23}.
  struct Win {
    WindowRect window, client;
    bool visible = true;
    bool minimised = false;
  };
  // A handle absent from the map is no window. Erasing an entry is how the tests make a window
  // disappear.
  std::map<WindowHandle, Win> windows;

  // Each query checks membership before operator[], so asking about an unknown handle never
  // inserts an entry, and it answers false.
  bool isWindow(WindowHandle h) override { return windows.count(h) != 0; }
  bool windowRect(WindowHandle h, WindowRect& r) override {
    if (!isWindow(h)) return false;
    r = windows[h].window;
    return true;
  }
  bool clientRect(WindowHandle h, WindowRect& r) override {
    if (!isWindow(h)) return false;
    r = windows[h].client;
    return true;
  }
  bool isVisible(WindowHandle h) override { return isWindow(h) && windows[h].visible; }
  bool isMinimised(WindowHandle h) override { return isWindow(h) && windows[h].minimised; }
};

// Template files in memory.
class FakeTemplateFiles final : public TemplateFiles {
 public:
  // Defaults to a write stamp of 1. claimedSize lets a test report a large size without holding
  // that many bytes.
  struct File {
    std::string bytes;
    uint64_t stamp = 1;
    std::optional<uint64_t> claimedSize;  // what size() says, when not the bytes' size
  };
  // Keys are compared exactly, case included. Tests store "tpl.BMP" and ask for "tpl.bmp" or
  // "tpl", so the code under test must build the ".BMP" spelling itself.
  std::map<u16, File> files;
  // The counters show whether a file's bytes were read again and whether its size was asked before
  // any read.
  int reads = 0;
  int sizeQueries = 0;

  // Replaces the whole entry, which also clears any claimedSize set earlier.
  void add(const u16& name, std::string bytes, uint64_t stamp = 1) {
    files[name] = File{std::move(bytes), stamp, {}};
  }

  bool exists(const u16& path) override { return files.count(path) != 0; }
  std::optional<uint64_t> writeStamp(const u16& path) override {
    if (!exists(path)) return std::nullopt;
    return files[path].stamp;
  }
  // The size a test sets in claimedSize wins over the real byte count. This is how the limit is
  // tested without a large buffer.
  std::optional<uint64_t> size(const u16& path) override {
    ++sizeQueries;
    if (!exists(path)) return std::nullopt;
    const File& f = files[path];
    return f.claimedSize ? *f.claimedSize : uint64_t(f.bytes.size());
  }
  std::optional<std::string> read(const u16& path) override {
    ++reads;
    if (!exists(path)) return std::nullopt;
    return files[path].bytes;
  }
};

// Sleeping takes no time and is counted: PEEKCOLOR's retries and the file
// writer's retries stay fast.
class FastPlatform final : public kova::testing::ForwardingPlatform {
 public:
  // Records each requested delay and returns at once, so retry loops run instantly and their waits
  // can be compared.
  void sleepMs(uint32_t ms) override { sleeps.push_back(ms); }
  std::vector<uint32_t> sleeps;
};

// The stop form registered for one test, unregistered at its end.
class StopFormRegistered {
 public:
  // Registers the fake handle as the stop form, so checkImage moves it aside. The destructor
  // writes 0 back, so the registration never outlives its test.
  StopFormRegistered() { setOwnForm(OwnForm::kStopForm, kStopFormHandle); }
  ~StopFormRegistered() { setOwnForm(OwnForm::kStopForm, 0); }
};

using Status = CheckImageResult::Status;

// Members are built in the order they are declared. The engine takes platform and host, and run
// refers into the engine, so moving them would hand the engine objects that are not built yet.
class ScreenImagesFixture : public ::testing::Test {
 protected:
  FastPlatform platform;
  kova::testing::RecordingHost host;
  TUScript engine{platform, host};
  RunContext& run = engine.runContext();
  FakeImageSystem images;
  FakeWindows ws;
  FakeTemplateFiles files;

  // The defaults are mode 0, all four corners zero (the whole area or origin window), the first
  // hit, and no mask bits.
  CheckImageResult chk(const u16& file, int mode = 0, int64_t x1 = 0, int64_t y1 = 0, int64_t x2 = 0,
                       int64_t y2 = 0, int64_t n = 1, uint32_t mask = 0) {
    CheckImageRequest r;
    r.file = file;
    r.mode = mode;
    r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
    r.n = n;
    r.mask = mask;
    return checkImage(run, images, ws, files, r);
  }
  // MOUSEORG(id of h, mode).
  void setOrigin(WindowHandle h, int mode) {
    // Mode 2 also sets the message window to h, and other modes clear it. The origin tests compare
    // modes 1 and 2 and expect the same client-area results.
    InputState& s = automationState(run).input;
    s.originId = idFromHandle(run, h);
    s.originMode = mode;
    s.messageWindow = mode == 2 ? h : 0;
  }
  // The cache lives in the run context, so it carries over between chk calls within one test. A
  // new fixture starts it empty.
  TemplateCache& cache() { return templateCache(run); }
  // A template cut out of the screen at screen coordinates (x, y).
  void addTemplate(const u16& name, int32_t x, int32_t y, int32_t w, int32_t h, uint64_t stamp = 1) {
    // Screen coordinates are turned into image indices by subtracting the desktop's corner, so
    // this must come after any setDesktop of the scene. The file is a 24-bit BMP.
    files.add(name, writeBmp(cut(images.screen, x - images.area.left, y - images.area.top, w, h)), stamp);
  }
};

std::vector<ImageHit> hitsOf(std::initializer_list<std::pair<int32_t, int32_t>> points) {
  std::vector<ImageHit> out;
  for (auto [x, y] : points) out.push_back({x, y});
  return out;
}

// --- The template cache ----------------------------------------------------------

using TemplateCacheReuse = ScreenImagesFixture;

// A thousand searches cost one file read and one cache load, but each search still captures the
// screen: only the template is cached.
TEST_F(TemplateCacheReuse, PollingLoopReadsTheFileOnce) {
  addTemplate(u"tpl.BMP", 10, 7, 5, 4);
  for (int i = 0; i < 1000; ++i) {
    const CheckImageResult r = chk(u"tpl.bmp");
    ASSERT_EQ(r.status, Status::kSearched) << "call " << i;
    ASSERT_TRUE(r.found) << "call " << i;
    ASSERT_EQ(r.hits, hitsOf({{10, 7}})) << "call " << i;
  }
  EXPECT_EQ(cache().loads(), 1u);
  EXPECT_EQ(cache().entries(), 1u);
  EXPECT_EQ(files.reads, 1);
  EXPECT_EQ(images.captured.size(), 1000u);
}

// Stamp 5 both times: the second file's bytes are ignored, and the hit stays where the first
// template was cut.
TEST_F(TemplateCacheReuse, SameStampKeepsTheCachedBitmap) {
  addTemplate(u"tpl.BMP", 10, 7, 5, 4, 5);
  EXPECT_EQ(chk(u"tpl").hits, hitsOf({{10, 7}}));
  // New bytes under the same write stamp are not looked at.
  addTemplate(u"tpl.BMP", 30, 20, 5, 4, 5);
  EXPECT_EQ(chk(u"tpl").hits, hitsOf({{10, 7}}));
  EXPECT_EQ(cache().loads(), 1u);
}

// Stamp 6 makes the cache load again, and the new picture replaces the old one under the same
// entry instead of adding a second.
TEST_F(TemplateCacheReuse, ChangedStampReloadsInPlace) {
  addTemplate(u"tpl.BMP", 10, 7, 5, 4, 5);
  EXPECT_EQ(chk(u"tpl").hits, hitsOf({{10, 7}}));
  addTemplate(u"tpl.BMP", 30, 20, 5, 4, 6);
  const CheckImageResult r = chk(u"tpl");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.hits, hitsOf({{30, 20}}));
  EXPECT_EQ(cache().loads(), 2u);
  EXPECT_EQ(cache().entries(), 1u);
  // And the reloaded entry is reused.
  EXPECT_EQ(chk(u"tpl").hits, hitsOf({{30, 20}}));
  EXPECT_EQ(cache().loads(), 2u);
}

// The entry count stays 1 throughout, while each change of mode, mask or display depth adds a
// load: 2 after mode 1, 3 after the mask, 4 after mode -1, and 5 after 3-byte display. So one
// entry per name remembers the settings it was loaded for.
TEST_F(TemplateCacheReuse, ModeMaskOrDisplayChangeReloadsInPlace) {
  addTemplate(u"tpl.BMP", 10, 7, 5, 4);
  EXPECT_TRUE(chk(u"tpl", 0).found);
  EXPECT_TRUE(chk(u"tpl", 1).found);
  EXPECT_EQ(cache().loads(), 2u);
  EXPECT_TRUE(chk(u"tpl", 1, 0, 0, 0, 0, 1, 0x010101).found);
  EXPECT_EQ(cache().loads(), 3u);
  EXPECT_TRUE(chk(u"tpl", -1).found);
  EXPECT_EQ(cache().loads(), 4u);
  images.displayBytes = 3;
  EXPECT_TRUE(chk(u"tpl", -1).found);
  EXPECT_EQ(cache().loads(), 5u);
  EXPECT_EQ(cache().entries(), 1u);
  // Back to the first settings: the entry was replaced, so it loads again.
  images.displayBytes = 4;
  EXPECT_TRUE(chk(u"tpl", 0).found);
  EXPECT_EQ(cache().loads(), 6u);
  EXPECT_EQ(cache().entries(), 1u);
}

// Alternating between two names loads each once. A second name adds an entry rather than pushing
// out the first.
TEST_F(TemplateCacheReuse, OtherNamesAppendEntriesAndKeepTheFirst) {
  addTemplate(u"a.BMP", 10, 7, 5, 4);
  addTemplate(u"b.BMP", 30, 20, 5, 4);
  EXPECT_EQ(chk(u"a").hits, hitsOf({{10, 7}}));
  EXPECT_EQ(chk(u"b").hits, hitsOf({{30, 20}}));
  EXPECT_EQ(cache().entries(), 2u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(chk(u"a").hits, hitsOf({{10, 7}}));
    EXPECT_EQ(chk(u"b").hits, hitsOf({{30, 20}}));
  }
  EXPECT_EQ(cache().loads(), 2u);
  EXPECT_EQ(files.reads, 2);
}

TEST_F(TemplateCacheReuse, MissingFileNamesTheBmpLookedFor) {
  // Only an extension after the last path separator is replaced: "a.b\\c" keeps its dotted folder,
  // and "x.y.z" loses only ".z". A name without an extension, including "C:x", gets ".BMP" added.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"dir\\tpl.png", u"dir\\tpl.BMP"},
      {u"a.b\\c", u"a.b\\c.BMP"},
      {u"tpl", u"tpl.BMP"},
      {u"tpl.bmp", u"tpl.BMP"},
      {u"x.y.z", u"x.y.BMP"},
      {u"dir/a.b/c", u"dir/a.b/c.BMP"},
      {u"C:x", u"C:x.BMP"},
  };
  for (auto [given, looked] : cases) {
    const CheckImageResult r = chk(given);
    EXPECT_EQ(r.status, Status::kNotFound) << toUtf8(given);
    EXPECT_EQ(toUtf8(r.templatePath), toUtf8(looked));
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.hits.empty());
  }
  // Missing files are never read and leave nothing in the cache.
  EXPECT_EQ(files.reads, 0);
  EXPECT_EQ(cache().entries(), 0u);
}

// Plain text, a valid BMP cut to 60 bytes, and an empty file are all refused. The loads and
// captures remain zero, so the file is checked before the screen is captured.
TEST_F(TemplateCacheReuse, FileThatIsNoBitmapIsRefused) {
  files.add(u"text.BMP", "this is no bitmap");
  EXPECT_EQ(chk(u"text.bmp").status, Status::kNotBitmap);
  std::string cutShort = writeBmp(solid(8, 8, 0x123456));
  cutShort.resize(60);
  files.add(u"short.BMP", cutShort);
  EXPECT_EQ(chk(u"short").status, Status::kNotBitmap);
  files.add(u"empty.BMP", "");
  EXPECT_EQ(chk(u"empty").status, Status::kNotBitmap);
  EXPECT_EQ(cache().loads(), 0u);
  EXPECT_TRUE(images.captured.empty());
}

// The claimed size is one byte over the limit: refused after one size query and no read. At
// exactly the limit, the real bytes (a small valid BMP) are read and matched.
TEST_F(TemplateCacheReuse, OversizeFileIsRefusedUnread) {
  addTemplate(u"huge.BMP", 10, 7, 5, 4);
  files.files[u"huge.BMP"].claimedSize = kMaxTemplateFileBytes + 1;
  EXPECT_EQ(chk(u"huge").status, Status::kNotBitmap);
  EXPECT_EQ(files.reads, 0);
  EXPECT_EQ(files.sizeQueries, 1);
  // At the limit it is read.
  files.files[u"huge.BMP"].claimedSize = kMaxTemplateFileBytes;
  EXPECT_TRUE(chk(u"huge").found);
  EXPECT_EQ(files.reads, 1);
}

// Calling a second time shows the failed reload did not leave the old picture in place to be
// served again.
TEST_F(TemplateCacheReuse, FailedReloadKeepsNothingStale) {
  addTemplate(u"tpl.BMP", 10, 7, 5, 4, 1);
  EXPECT_TRUE(chk(u"tpl").found);
  // The file is overwritten with something that is no bitmap: the old
  // picture must not be used for the new file.
  files.add(u"tpl.BMP", "garbage", 2);
  EXPECT_EQ(chk(u"tpl").status, Status::kNotBitmap);
  EXPECT_EQ(chk(u"tpl").status, Status::kNotBitmap);
}

// A template whose file reports no write stamp is never taken from the
// cache: a file that cannot be dated cannot be known unchanged.
TEST_F(TemplateCacheReuse, FileWithoutStampIsReadEveryTime) {
  // Stamp 0 both times, yet the second search finds the new picture at (30, 20), still in a single
  // entry.
  addTemplate(u"tpl.BMP", 10, 7, 5, 4, 0);
  EXPECT_TRUE(chk(u"tpl").found);
  addTemplate(u"tpl.BMP", 30, 20, 5, 4, 0);
  EXPECT_EQ(chk(u"tpl").hits, hitsOf({{30, 20}}));
  EXPECT_EQ(cache().entries(), 1u);
}

// --- The search area -------------------------------------------------------------

// "{left, top, right, bottom}", both corners included.
std::string text(const ScreenRect& r) {
  // The inclusive form matches how ScreenRect is captured, so expected strings read as the first
  // and last pixel of each axis.
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

TEST(ScreenImagesArea, ZerosWithoutOriginMeanTheWholeDesktop) {
  // A 64 x 48 desktop at the origin gives last pixels 0 + 64 - 1 = 63 and 47.
  const SearchArea a = searchArea({0, 0, 64, 48}, {}, 0, 0, 0, 0);
  EXPECT_EQ(text(a.rect), "{0, 0, 63, 47}");
  EXPECT_EQ(a.originX, 0);
  EXPECT_EQ(a.originY, 0);

  // Two monitors side by side, the primary on the right.
  const DesktopArea two{-1920, 0, 3840, 1080};
  const SearchArea b = searchArea(two, {}, 0, 0, 0, 0);
  // left -1920 and width 3840 give a last column of -1920 + 3840 - 1 = 1919.
  EXPECT_EQ(text(b.rect), "{-1920, 0, 1919, 1079}");
  EXPECT_EQ(b.originX, 0);
  EXPECT_EQ(b.originY, 0);

  // Each axis on its own.
  EXPECT_EQ(text(searchArea(two, {}, 0, 10, 0, 20).rect), "{-1920, 10, 1919, 20}");
  // Zeros apply per axis: y1 = y2 = 0 keep the whole height while x is bounded to -5..7.
  EXPECT_EQ(text(searchArea(two, {}, -5, 0, 7, 0).rect), "{-5, 0, 7, 1079}");
  // A zero with a non-zero partner is a coordinate.
  EXPECT_EQ(text(searchArea(two, {}, 0, 0, 100, 0).rect), "{0, 0, 100, 1079}");
}

// Here top is -100 and height 1180, so the last row is 1079. 5000 clamps to 1919 and -5000 to
// -1920; then the corners are ordered.
TEST(ScreenImagesArea, CornersAreClampedAndSwapped) {
  const DesktopArea d{-1920, -100, 3840, 1180};
  EXPECT_EQ(text(searchArea(d, {}, 5000, 2000, -5000, -3000).rect), "{-1920, -100, 1919, 1079}");
  // Swapping each axis separately: x 100 and -30 become -30..100, and y 50 and 20 become 20..50.
  EXPECT_EQ(text(searchArea(d, {}, 100, 50, -30, 20).rect), "{-30, 20, 100, 50}");
  EXPECT_EQ(text(searchArea(d, {}, INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN).rect),
            "{-1920, -100, 1919, 1079}");
  // 2^31 lies just beyond 32 bits, so clamping must be done in 64 bits before narrowing.
  const int64_t big = int64_t(1) << 31;
  EXPECT_EQ(text(searchArea(d, {}, -big, -big, big, big).rect), "{-1920, -100, 1919, 1079}");
  // Both x corners lie far to the right and clamp to the same column, 1919, leaving a one-column
  // area rather than an empty one.
  EXPECT_EQ(text(searchArea(d, {}, 1000000000000, 0, 1000000000001, 5).rect), "{1919, 0, 1919, 5}");
}

TEST(ScreenImagesArea, OriginWindowShiftsAndZerosMeanItsExtent) {
  const DesktopArea d{-1920, 0, 3840, 1080};
  // The origin window is {valid, left, top, width, height}. All zeros cover it: -500 + 300 - 1 =
  // -201 and 50 + 200 - 1 = 249, and hits are measured from (-500, 50).
  const OriginWindow o{true, -500, 50, 300, 200};
  const SearchArea a = searchArea(d, o, 0, 0, 0, 0);
  EXPECT_EQ(text(a.rect), "{-500, 50, -201, 249}");
  EXPECT_EQ(a.originX, -500);
  EXPECT_EQ(a.originY, 50);
  // Offsets are added to the window corner: 10 - 500 = -490, 20 + 50 = 70, 40 - 500 = -460 and 30
  // + 50 = 80.
  EXPECT_EQ(text(searchArea(d, o, 10, 20, 40, 30).rect), "{-490, 70, -460, 80}");
  // The x corners 40 and 10 are swapped to -490..-460; y zeros take the window's full height
  // 50..249.
  EXPECT_EQ(text(searchArea(d, o, 40, 0, 10, 0).rect), "{-490, 50, -460, 249}");
  // Relative coordinates may reach outside the window, not off the desktop.
  EXPECT_EQ(text(searchArea(d, o, -2000, -10, 5000, 5).rect), "{-1920, 40, 1919, 55}");
  // The most extreme coordinates are shifted without overflowing.
  EXPECT_EQ(text(searchArea(d, o, INT64_MAX, INT64_MIN, INT64_MIN, INT64_MAX).rect),
            "{-1920, 0, 1919, 1079}");
  // With window top -50, INT64_MIN plus a negative offset would overflow if added naively. Here it
  // clamps to row 0, and 1 - 50 = -49 also clamps to 0.
  EXPECT_EQ(text(searchArea(d, {true, -500, -50, 300, 200}, INT64_MIN, INT64_MIN, 0, 1).rect),
            "{-1920, 0, -500, 0}");

  // A window reaching over the desktop's left edge: its visible part, the
  // results still relative to its corner.
  const OriginWindow edge{true, -2000, 100, 300, 200};
  // The window's first 80 columns lie off the desktop, so the area starts at -1920. The origin
  // stays at -2000, so a hit's coordinates are measured from the window's real corner.
  const SearchArea c = searchArea(d, edge, 0, 0, 0, 0);
  EXPECT_EQ(text(c.rect), "{-1920, 100, -1701, 299}");
  EXPECT_EQ(c.originX, -2000);
  EXPECT_EQ(c.originY, 100);
}

using ScreenImagesOrigin = ScreenImagesFixture;

// Two monitors (scaled down): the left one at negative x. Window 77's
// window rectangle is (-20, 4)-(20, 24), its client area (-16, 10)-(16, 22);
// the template lies at (-10, 12) on the screen, inside both.
struct OriginScene {
  static constexpr WindowHandle kWindow = 77;
  static void build(FakeImageSystem& images, FakeWindows& ws) {
    // Seed 3 makes this screen differ from the default noise. The desktop spans x -64..63 and y
    // 0..31.
    images.setDesktop({-64, 0, 128, 32}, noiseImage(128, 32, 3));
    ws.windows[kWindow] = {{-20, 4, 20, 24}, {-16, 10, 16, 22}};
  }
};

TEST_F(ScreenImagesOrigin, WithoutOriginHitsAreScreenCoordinates) {
  OriginScene::build(images, ws);
  addTemplate(u"t.BMP", -10, 12, 4, 3);
  const CheckImageResult r = chk(u"t");
  EXPECT_EQ(r.hits, hitsOf({{-10, 12}}));
  ASSERT_EQ(images.captured.size(), 1u);
  // Without an origin, the whole desktop is captured in one piece, including the negative half.
  EXPECT_EQ(text(images.captured[0]), "{-64, 0, 63, 31}");
  // The left monitor alone, given in screen coordinates.
  EXPECT_EQ(chk(u"t", 0, -64, 0, -1, 31).hits, hitsOf({{-10, 12}}));
  // The template lies at x -10..-7, so searching only the right half (x 0..63) finds nothing.
  EXPECT_FALSE(chk(u"t", 0, 0, 0, 63, 31).found);
}

TEST_F(ScreenImagesOrigin, WindowRectangleInModeZero) {
  OriginScene::build(images, ws);
  addTemplate(u"t.BMP", -10, 12, 4, 3);
  setOrigin(OriginScene::kWindow, 0);
  const CheckImageResult r = chk(u"t");
  // Hits are relative to the window's corner: -10 - (-20) = 10 and 12 - 4 = 8. The capture is
  // limited to the window's own rectangle.
  EXPECT_EQ(r.hits, hitsOf({{10, 8}}));
  ASSERT_EQ(images.captured.size(), 1u);
  EXPECT_EQ(text(images.captured[0]), "{-20, 4, 19, 23}");
  // Coordinates are relative to the window.
  EXPECT_EQ(chk(u"t", 0, 5, 5, 15, 15).hits, hitsOf({{10, 8}}));
  // Relative 0..12 becomes screen x -20..-8, which ends before the template's last column at -7,
  // so it is not found.
  EXPECT_FALSE(chk(u"t", 0, 0, 0, 12, 12).found);
}

TEST_F(ScreenImagesOrigin, ClientAreaInModesOneAndTwo) {
  OriginScene::build(images, ws);
  addTemplate(u"t.BMP", -10, 12, 4, 3);
  setOrigin(OriginScene::kWindow, 1);
  // The client corner is (-16, 10), so the hit is -10 + 16 = 6 and 12 - 10 = 2.
  EXPECT_EQ(chk(u"t").hits, hitsOf({{6, 2}}));
  EXPECT_EQ(text(images.captured.back()), "{-16, 10, 15, 21}");
  // Mode 2 (messages to the window) uses client coordinates too.
  setOrigin(OriginScene::kWindow, 2);
  EXPECT_EQ(chk(u"t").hits, hitsOf({{6, 2}}));
  EXPECT_EQ(text(images.captured.back()), "{-16, 10, 15, 21}");
}

// Whether the origin window is minimised or erased, both searches answer in screen coordinates as
// if no origin were set.
TEST_F(ScreenImagesOrigin, MinimisedOrGoneOriginMeansNoOrigin) {
  OriginScene::build(images, ws);
  addTemplate(u"t.BMP", -10, 12, 4, 3);
  setOrigin(OriginScene::kWindow, 0);
  ws.windows[OriginScene::kWindow].minimised = true;
  EXPECT_EQ(chk(u"t").hits, hitsOf({{-10, 12}}));
  ws.windows.erase(OriginScene::kWindow);
  EXPECT_EQ(chk(u"t").hits, hitsOf({{-10, 12}}));
}

TEST_F(ScreenImagesOrigin, OriginWindowPartlyOffTheDesktop) {
  OriginScene::build(images, ws);
  // The window's left part lies beyond the desktop's left edge.
  ws.windows[OriginScene::kWindow] = {{-80, 4, -40, 24}, {-76, 10, -44, 22}};
  addTemplate(u"t.BMP", -60, 10, 4, 3);
  setOrigin(OriginScene::kWindow, 0);
  // The capture is clipped to the desktop at x -64, but the hit is still measured from the window
  // corner: -60 + 80 = 20 and 10 - 4 = 6.
  EXPECT_EQ(chk(u"t").hits, hitsOf({{20, 6}}));
  EXPECT_EQ(text(images.captured.back()), "{-64, 4, -41, 23}");
}

// --- CHKIMG's hits -----------------------------------------------------------------

using ScreenImagesCheck = ScreenImagesFixture;

// A 3 x 2 template of its own colours, three times in one row on a plain
// screen.
struct ThreeInARow {
  // Six different colours leave no shifted partial overlap that could also match, so only the
  // three placed copies are hits.
  static Image pattern() {
    Image p = Image::blank(3, 2, 4);
    const uint32_t colours[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1F2F};
    for (int i = 0; i < 6; ++i) put(p, i % 3, i / 3, colours[i]);
    return p;
  }
  static void build(FakeImageSystem& images, FakeTemplateFiles& files) {
    Image screen = solid(64, 48, 0x333333);
    // Copies at x 5, 15 and 25 on row 10, with gaps of grey that the pattern does not contain.
    for (int32_t x : {5, 15, 25}) paste(screen, pattern(), x, 10);
    images.setDesktop({0, 0, 64, 48}, std::move(screen));
    files.add(u"p.BMP", writeBmp(pattern()));
  }
};

TEST_F(ScreenImagesCheck, NthHitOfThreeInOneRow) {
  ThreeInARow::build(images, files);
  // The hits list runs up to and includes the n-th, so n = 2 gives two entries, and the last is
  // the one asked for.
  CheckImageResult r = chk(u"p", 0, 0, 0, 0, 0, 2);
  EXPECT_TRUE(r.found);
  ASSERT_FALSE(r.hits.empty());
  EXPECT_EQ(r.hits.back(), (ImageHit{15, 10}));
  EXPECT_EQ(r.hits, hitsOf({{5, 10}, {15, 10}}));

  r = chk(u"p", 0, 0, 0, 0, 0, 3);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.hits.back(), (ImageHit{25, 10}));

  // n = 4 with only three copies: the search completes (kSearched) but nothing is found, and all
  // three hits are still listed.
  r = chk(u"p", 0, 0, 0, 0, 0, 4);
  EXPECT_EQ(r.status, Status::kSearched);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.hits, hitsOf({{5, 10}, {15, 10}, {25, 10}}));
}

TEST_F(ScreenImagesCheck, NegativeNListsEveryHitAndZeroActsAsOne) {
  ThreeInARow::build(images, files);
  // Every negative n, down to INT64_MIN, lists every hit and never sets found.
  for (int64_t n : {int64_t(-1), int64_t(-2), int64_t(INT32_MIN), INT64_MIN}) {
    const CheckImageResult r = chk(u"p", 0, 0, 0, 0, 0, n);
    EXPECT_EQ(r.status, Status::kSearched) << n;
    EXPECT_FALSE(r.found) << n;
    EXPECT_EQ(r.hits, hitsOf({{5, 10}, {15, 10}, {25, 10}})) << n;
  }
  const CheckImageResult zero = chk(u"p", 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(zero.found);
  EXPECT_EQ(zero.hits, hitsOf({{5, 10}}));
  // A huge n collects what there is and does not find the n-th.
  const CheckImageResult huge = chk(u"p", 0, 0, 0, 0, 0, int64_t(1) << 40);
  EXPECT_FALSE(huge.found);
  EXPECT_EQ(huge.hits.size(), 3u);
}

TEST_F(ScreenImagesCheck, HitsComeInRowsFromTheTop) {
  Image screen = solid(64, 48, 0x333333);
  paste(screen, ThreeInARow::pattern(), 40, 2);
  paste(screen, ThreeInARow::pattern(), 2, 30);
  paste(screen, ThreeInARow::pattern(), 50, 30);
  images.setDesktop({0, 0, 64, 48}, std::move(screen));
  files.add(u"p.BMP", writeBmp(ThreeInARow::pattern()));
  // Order is by row, then by column: (40, 2) comes before (2, 30), even though it is further
  // right.
  EXPECT_EQ(chk(u"p", 0, 0, 0, 0, 0, -1).hits, hitsOf({{40, 2}, {2, 30}, {50, 30}}));
  // Inside a part of the screen, still in screen coordinates.
  EXPECT_EQ(chk(u"p", 0, 1, 20, 63, 47, -1).hits, hitsOf({{2, 30}, {50, 30}}));
}

TEST_F(ScreenImagesCheck, MoreThanTheMostHitsIsAnError) {
  // A one-pixel template of the screen's own colour matches at every one of the 128 * 64 places.
  images.setDesktop({0, 0, 128, 64}, solid(128, 64, 0x445566));  // 8,192 places
  files.add(u"dot.BMP", writeBmp(solid(1, 1, 0x445566)));
  EXPECT_EQ(chk(u"dot", 0, 0, 0, 0, 0, -1).status, Status::kTooManyHits);
  CheckImageResult r = chk(u"dot", 0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.hits, hitsOf({{0, 0}}));
  r = chk(u"dot", 0, 0, 0, 0, 0, int64_t(kMaxImageHits));
  EXPECT_EQ(r.status, Status::kSearched);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.hits.size(), kMaxImageHits);
  // Row by row, 32 full rows of 128 places reach exactly the limit, so the last hit allowed is
  // (127, 31).
  EXPECT_EQ(r.hits.back(), (ImageHit{127, 31}));  // the 4,096th place, row by row
  EXPECT_EQ(chk(u"dot", 0, 0, 0, 0, 0, int64_t(kMaxImageHits) + 1).status, Status::kTooManyHits);
  // Exactly the most in an area: all of them, no error.
  r = chk(u"dot", 0, 0, 0, 63, 63, -1);
  EXPECT_EQ(r.status, Status::kSearched);
  EXPECT_EQ(r.hits.size(), kMaxImageHits);
}

TEST_F(ScreenImagesCheck, TemplateLargerThanTheAreaFindsNothing) {
  addTemplate(u"big.BMP", 10, 10, 5, 5);
  // The area 10..13 is only 4 x 4, which is smaller than the 5 x 5 template: searched with no
  // hits, not an error.
  CheckImageResult r = chk(u"big", 0, 10, 10, 13, 13);
  EXPECT_EQ(r.status, Status::kSearched);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.hits.empty());
  // Larger than the whole desktop.
  files.add(u"huge.BMP", writeBmp(noiseImage(65, 10)));
  r = chk(u"huge", 0, 0, 0, 0, 0, -1);
  EXPECT_EQ(r.status, Status::kSearched);
  EXPECT_TRUE(r.hits.empty());
  // Exactly the area's size: found at its corner.
  EXPECT_EQ(chk(u"big", 0, 10, 10, 14, 14).hits, hitsOf({{10, 10}}));
}

TEST_F(ScreenImagesCheck, ReducedColoursOnePixelTemplateHitsTheAreaCorner) {
  files.add(u"dot.BMP", writeBmp(solid(1, 1, 0xFEDCBA)));
  // In mode -1 this one-pixel template is reported at the area's first corner (20, 15). The
  // swapped corners below give the same place.
  CheckImageResult r = chk(u"dot", -1, 20, 15, 40, 30);
  EXPECT_EQ(r.status, Status::kSearched);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.hits, hitsOf({{20, 15}}));
  r = chk(u"dot", -1, 40, 30, 20, 15);
  EXPECT_EQ(r.hits, hitsOf({{20, 15}}));
  // Relative to the origin window.
  ws.windows[77] = {{8, 6, 30, 20}, {10, 8, 28, 18}};
  setOrigin(77, 0);
  // With window rectangle (8, 6), the area is the window, and the hit comes back as (0, 0), its
  // corner.
  EXPECT_EQ(chk(u"dot", -1).hits, hitsOf({{0, 0}}));
}

TEST_F(ScreenImagesCheck, ReducedColoursMatchNearbyColours) {
  Image screen = solid(64, 48, 0x000000);
  put(screen, 20, 10, 0x336699), put(screen, 21, 10, 0x993366);
  put(screen, 20, 11, 0x993366), put(screen, 21, 11, 0x336699);
  images.setDesktop({0, 0, 64, 48}, std::move(screen));
  Image near = Image::blank(2, 2, 4);
  // Each channel is one level off the screen: 0x33 to 0x34, 0x66 to 0x67, 0x99 to 0x98. Exact mode
  // 0 fails, and mode -1 finds it.
  put(near, 0, 0, 0x346798), put(near, 1, 0, 0x983467);
  put(near, 0, 1, 0x983467), put(near, 1, 1, 0x346798);
  files.add(u"near.BMP", writeBmp(near));
  EXPECT_FALSE(chk(u"near", 0).found);
  EXPECT_EQ(chk(u"near", -1).hits, hitsOf({{20, 10}}));
}

// Modes 1..4: the colour of one corner of the template matches anything.
// The template's corners differ; the screen shows it with the chosen corner
// painted over, so only that mode finds it.
TEST_F(ScreenImagesCheck, TransparentCornerModes) {
  Image pattern = solid(3, 3, 0x202020);
  put(pattern, 1, 1, 0x808080);
  // Corners in mode order: top-left, top-right, bottom-left, bottom-right. Mode m ignores corner m
  // - 1.
  const int32_t cx[] = {0, 2, 0, 2}, cy[] = {0, 0, 2, 2};
  const uint32_t corner[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  for (int i = 0; i < 4; ++i) put(pattern, cx[i], cy[i], corner[i]);
  files.add(u"c.BMP", writeBmp(pattern));
  for (int mode = 1; mode <= 4; ++mode) {
    Image screen = solid(64, 48, 0x000000);
    paste(screen, pattern, 30, 20);
    // The chosen corner is overwritten with white on the screen, which no other mode may forgive.
    put(screen, 30 + cx[mode - 1], 20 + cy[mode - 1], 0xFFFFFF);
    images.setDesktop({0, 0, 64, 48}, std::move(screen));
    for (int m = 0; m <= 4; ++m) {
      const CheckImageResult r = chk(u"c", m);
      if (m == mode)
        EXPECT_EQ(r.hits, hitsOf({{30, 20}})) << "corner " << mode << " mode " << m;
      else
        EXPECT_FALSE(r.found) << "corner " << mode << " mode " << m;
    }
  }
}

// The mask is a colour reference (red in its low byte); the screen's pixels
// are 0x00RRGGBB.
TEST_F(ScreenImagesCheck, MaskIgnoresTheGivenBits) {
  Image screen = solid(64, 48, 0x000000);
  Image onScreen = Image::blank(2, 1, 4);
  put(onScreen, 0, 0, 0x112233), put(onScreen, 1, 0, 0x445566);
  paste(screen, onScreen, 12, 9);
  images.setDesktop({0, 0, 64, 48}, std::move(screen));
  Image pattern = Image::blank(2, 1, 4);
  // Red 0x11 -> 0x10, green 0x22 -> 0x20, blue 0x33 -> 0x30.
  put(pattern, 0, 0, 0x102030), put(pattern, 1, 0, 0x445566);
  files.add(u"m.BMP", writeBmp(pattern));
  EXPECT_FALSE(chk(u"m", 0, 0, 0, 0, 0, 1, 0).found);
  // The masked bits are red 0x01, green 0x02 and blue 0x03 in colour-reference order. These cover
  // exactly the differences 0x11/0x10, 0x22/0x20 and 0x33/0x30.
  EXPECT_EQ(chk(u"m", 0, 0, 0, 0, 0, 1, 0x030201).hits, hitsOf({{12, 9}}));
  // The blue bit 1 left out: no match.
  EXPECT_FALSE(chk(u"m", 0, 0, 0, 0, 0, 1, 0x010201).found);
  // The same mask read the other way round would not match either.
  EXPECT_FALSE(chk(u"m", 0, 0, 0, 0, 0, 1, 0x010203).found);
  // On a 24-bit display too.
  images.displayBytes = 3;
  EXPECT_EQ(chk(u"m", 0, 0, 0, 0, 0, 1, 0x030201).hits, hitsOf({{12, 9}}));
  EXPECT_FALSE(chk(u"m", 0, 0, 0, 0, 0, 1, 0).found);
}

// A 16-bit display shows 5-5-5 colours only.
Image screen555(int32_t w, int32_t h) { return toBgrx32(toRgb555(noiseImage(w, h, 11))); }

TEST_F(ScreenImagesCheck, SixteenBitDisplayComparesInTheTemplatesForm) {
  images.setDesktop({0, 0, 64, 48}, screen555(64, 48));
  images.displayBytes = 2;
  // Cut from the already reduced screen, so this part's colours survive a 5-5-5 conversion
  // unchanged.
  const Image part = cut(images.screen, 20, 15, 6, 5);

  // A 24-bit template of what the display shows.
  files.add(u"t24.BMP", writeBmp(part));
  EXPECT_EQ(chk(u"t24").hits, hitsOf({{20, 15}}));
  EXPECT_EQ(images.capturedBytes.back(), 2);

  // A 16-bit template: compared as 5-5-5, so colours that differ only below
  // five bits still match.
  Image shaded = part;
  for (int32_t y = 0; y < shaded.height; ++y)
    for (int32_t x = 0; x < shaded.width; ++x) put(shaded, x, y, part.bgrx(x, y) ^ 0x010101);
  files.add(u"t16.BMP", bmp16(shaded));
  EXPECT_EQ(chk(u"t16").hits, hitsOf({{20, 15}}));
  // The same shaded colours as a 24-bit template are compared in 24 bits.
  files.add(u"s24.BMP", writeBmp(shaded));
  EXPECT_FALSE(chk(u"s24").found);
}

TEST_F(ScreenImagesCheck, TwentyFourAndThirtyTwoBitDisplays) {
  addTemplate(u"t.BMP", 33, 21, 7, 6);
  // Same cut, stored as a 16-bit file; the next line overwrites the 24-bit bytes written here.
  addTemplate(u"t16.BMP", 33, 21, 7, 6);
  files.files[u"t16.BMP"].bytes = bmp16(cut(images.screen, 33, 21, 7, 6));
  images.displayBytes = 3;
  EXPECT_EQ(chk(u"t").hits, hitsOf({{33, 21}}));
  EXPECT_EQ(images.capturedBytes.back(), 3);
  images.displayBytes = 4;
  EXPECT_EQ(chk(u"t").hits, hitsOf({{33, 21}}));
  EXPECT_EQ(images.capturedBytes.back(), 4);
  // An 8-bit display is captured in 24 bits.
  images.displayBytes = 1;
  EXPECT_EQ(chk(u"t").hits, hitsOf({{33, 21}}));
  // A one-byte display asks for a 3-byte capture.
  EXPECT_EQ(images.capturedBytes.back(), 3);
  // A 16-bit template on a 32-bit display: its colours are the 5-5-5 ones,
  // which the noise screen does not show.
  images.displayBytes = 4;
  // The 16-bit template's reduced colours are not on the full-colour noise screen: searched, not
  // found, no error.
  EXPECT_EQ(chk(u"t16").status, Status::kSearched);
  EXPECT_FALSE(chk(u"t16").found);
}

TEST_F(ScreenImagesCheck, CaptureFailureIsReported) {
  addTemplate(u"t.BMP", 10, 7, 5, 4);
  images.captureFails = true;
  const CheckImageResult r = chk(u"t");
  // A failed capture gives kFailed rather than kSearched with no hits.
  EXPECT_EQ(r.status, Status::kFailed);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.hits.empty());
}

// --- The stop form -------------------------------------------------------------------

class ScreenImagesStopForm : public ScreenImagesFixture {
 protected:
  // Built before SetUp and destroyed after the test, so the form is registered for the whole test.
  StopFormRegistered registered;
  void SetUp() override {
    // The stop form's window rectangle starts at (30, 40). It is visible by default, so it gets
    // moved aside.
    ws.windows[kStopFormHandle] = {{30, 40, 130, 90}, {33, 60, 127, 87}};
    addTemplate(u"t.BMP", 10, 7, 5, 4);
  }
  // The form went aside once and came back to where it was.
  void expectAsideAndBack() {
    // Exactly two moves: away with x kept, then back to the window rectangle's corner. Every
    // capture must have been taken while it was away.
    const std::vector<FakeImageSystem::Move> want = {{kStopFormHandle, 30, -999999},
                                                     {kStopFormHandle, 30, 40}};
    EXPECT_EQ(images.moves, want);
    for (const auto& at : images.formAtCapture) EXPECT_EQ(at, std::make_pair(30, -999999));
  }
};

TEST_F(ScreenImagesStopForm, AsideDuringASuccessfulSearch) {
  EXPECT_TRUE(chk(u"t").found);
  ASSERT_EQ(images.formAtCapture.size(), 1u);
  expectAsideAndBack();
}

// The form is moved even when the template is missing, before the lookup, and is brought back
// afterwards. No capture is made here.
TEST_F(ScreenImagesStopForm, BackAfterNotFound) {
  EXPECT_EQ(chk(u"missing").status, Status::kNotFound);
  expectAsideAndBack();
}

TEST_F(ScreenImagesStopForm, BackAfterNotABitmap) {
  files.add(u"bad.BMP", "no bitmap");
  EXPECT_EQ(chk(u"bad").status, Status::kNotBitmap);
  expectAsideAndBack();
}

TEST_F(ScreenImagesStopForm, BackAfterTooManyHits) {
  // 80 * 60 places exceed the hit limit, so the error path must also bring the form back.
  images.setDesktop({0, 0, 80, 60}, solid(80, 60, 0x445566));
  files.add(u"dot.BMP", writeBmp(solid(1, 1, 0x445566)));
  EXPECT_EQ(chk(u"dot", 0, 0, 0, 0, 0, -1).status, Status::kTooManyHits);
  ASSERT_EQ(images.formAtCapture.size(), 1u);
  expectAsideAndBack();
}

TEST_F(ScreenImagesStopForm, BackAfterAFailedCapture) {
  images.captureFails = true;
  EXPECT_EQ(chk(u"t").status, Status::kFailed);
  ASSERT_EQ(images.formAtCapture.size(), 1u);
  expectAsideAndBack();
}

TEST_F(ScreenImagesStopForm, BackAfterEverySearchOfALoop) {
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(chk(u"t").found);
  // Three searches give three away-and-back pairs, and the form ends up back at (30, 40).
  ASSERT_EQ(images.moves.size(), 6u);
  EXPECT_EQ(images.moves.back(), (FakeImageSystem::Move{kStopFormHandle, 30, 40}));
  for (const auto& at : images.formAtCapture) EXPECT_EQ(at, std::make_pair(30, -999999));
}

// A hidden form, or one that is no longer a window, is never moved.
TEST_F(ScreenImagesStopForm, HiddenOrGoneFormIsLeftAlone) {
  ws.windows[kStopFormHandle].visible = false;
  EXPECT_TRUE(chk(u"t").found);
  ws.windows.erase(kStopFormHandle);
  EXPECT_TRUE(chk(u"t").found);
  EXPECT_TRUE(images.moves.empty());
}

// --- PEEKCOLOR -------------------------------------------------------------------------

using ScreenImagesPeek = ScreenImagesFixture;

TEST_F(ScreenImagesPeek, ColourReferenceOfTheScreenPixel) {
  put(images.screen, 3, 4, 0x112233);
  // The screen word 0x00RRGGBB becomes a colour reference with red in the low byte: 0x112233 gives
  // 0x332211.
  EXPECT_EQ(peekColor(run, images, ws, 3, 4), 0x332211);
  EXPECT_EQ(peekColor(run, images, ws, 0, 0), int64_t(colorRefFromBgrx(images.at(0, 0))));
  EXPECT_EQ(peekColor(run, images, ws, 63, 47), int64_t(colorRefFromBgrx(images.at(63, 47))));
}

TEST_F(ScreenImagesPeek, OutsideTheDesktopIsMinusOne) {
  // The desktop spans x -64..63 and y -8..31; its two extreme corners are readable.
  images.setDesktop({-64, -8, 128, 40}, noiseImage(128, 40, 5));
  EXPECT_EQ(peekColor(run, images, ws, -64, -8), int64_t(colorRefFromBgrx(images.at(-64, -8))));
  EXPECT_EQ(peekColor(run, images, ws, 63, 31), int64_t(colorRefFromBgrx(images.at(63, 31))));
  const std::pair<int64_t, int64_t> outside[] = {
      {-65, 0},
      {64, 0},
      {0, -9},
      {0, 32},
      {INT32_MAX, 0},
      {INT32_MIN, 0},
      {0, INT32_MAX},
      {0, INT32_MIN},
      {int64_t(1) << 31, 0},
      {-(int64_t(1) << 31) - 1, 0},
      {int64_t(1) << 32, int64_t(1) << 32},
      {INT64_MAX, 0},
      {INT64_MIN, 0},
      {0, INT64_MAX},
      {0, INT64_MIN},
      {1000000000000, -1000000000000},
  };
  // Each point is just past an edge or at a 32- or 64-bit extreme. All of them are answered -1
  // without a read, which leaves pixelReads at the two corner reads.
  for (auto [x, y] : outside) EXPECT_EQ(peekColor(run, images, ws, x, y), -1) << x << ", " << y;
  EXPECT_EQ(images.pixelReads, 2);
}

TEST_F(ScreenImagesPeek, OriginModes) {
  images.setDesktop({-64, 0, 128, 32}, noiseImage(128, 32, 9));
  ws.windows[77] = {{-20, 4, 20, 24}, {-16, 10, 16, 22}};
  const auto colour = [&](int32_t x, int32_t y) { return int64_t(colorRefFromBgrx(images.at(x, y))); };
  setOrigin(77, 0);
  // Mode 0 is relative to the window rectangle: 3 - 20 = -17 and 2 + 4 = 6.
  EXPECT_EQ(peekColor(run, images, ws, 3, 2), colour(-17, 6));
  setOrigin(77, 1);
  // Modes 1 and 2 are relative to the client corner (-16, 10): 3 - 16 = -13 and 2 + 10 = 12.
  EXPECT_EQ(peekColor(run, images, ws, 3, 2), colour(-13, 12));
  setOrigin(77, 2);
  EXPECT_EQ(peekColor(run, images, ws, 3, 2), colour(-13, 12));
  // Off the desktop after the transform.
  setOrigin(77, 0);
  // -45 - 20 = -65 lies before the desktop's left edge at -64.
  EXPECT_EQ(peekColor(run, images, ws, -45, 0), -1);
  EXPECT_EQ(peekColor(run, images, ws, 84, 0), -1);
  // 83 - 20 = 63 is the last column, so it is read. One further right, 84 - 20 = 64, is off the
  // desktop.
  EXPECT_EQ(peekColor(run, images, ws, 83, 0), colour(63, 4));
  for (int mode : {0, 1, 2}) {
    setOrigin(77, mode);
    EXPECT_EQ(peekColor(run, images, ws, 1000000000000, 0), -1) << mode;
    EXPECT_EQ(peekColor(run, images, ws, 0, -1000000000000), -1) << mode;
    EXPECT_EQ(peekColor(run, images, ws, INT32_MAX, INT32_MIN), -1) << mode;
    // The window's offsets (x negative, y positive) cannot overflow these.
    EXPECT_EQ(peekColor(run, images, ws, INT64_MIN, 0), -1) << mode;
    EXPECT_EQ(peekColor(run, images, ws, 0, INT64_MAX), -1) << mode;
  }
}

TEST_F(ScreenImagesPeek, FailedCopiesAreRetriedUntilOneWorks) {
  put(images.screen, 5, 6, 0xABCDEF);
  // Two failures, then success: three reads with a 200 ms pause before each retry.
  images.pixelFailures = 2;
  EXPECT_EQ(peekColor(run, images, ws, 5, 6), 0xEFCDAB);
  EXPECT_EQ(images.pixelReads, 3);
  EXPECT_EQ(platform.sleeps, (std::vector<uint32_t>{200, 200}));
}

TEST_F(ScreenImagesPeek, StopEndsTheRetries) {
  images.pixelFailures = 1000;
  // The stop request is raised during the first failure, so no pause is taken, no retry is made,
  // and the answer is -1.
  images.onPixelFailure = [&] { engine.stopRequest = 1; };
  EXPECT_EQ(peekColor(run, images, ws, 5, 6), -1);
  EXPECT_EQ(images.pixelReads, 1);
  EXPECT_TRUE(platform.sleeps.empty());
}

// --- SAVEIMG ---------------------------------------------------------------------------------

class ScreenImagesSave : public ScreenImagesFixture {
 protected:
  // A real temporary folder, so the tests read back what was written and can see any file left
  // behind.
  kova::testing::ScriptFolder folder;
  // The path saveImage reports, cleared before each call, so a test sees only that call's answer.
  u16 written;

  // Zero size means to the far edges, and id 0 means the desktop. An empty name stays empty
  // instead of becoming a folder path.
  bool save(const std::string& name, int64_t id = 0, int64_t x = 0, int64_t y = 0, int64_t w = 0,
            int64_t h = 0, bool client = false, std::optional<int64_t> quality = std::nullopt) {
    SaveImageRequest r;
    r.file = name.empty() ? u16() : folder.widePath(name);
    r.id = id;
    r.x = x, r.y = y, r.width = w, r.height = h;
    r.client = client;
    r.quality = quality;
    written.clear();
    return saveImage(run, images, ws, platform, r, written);
  }
  // A missing file reads as an empty string, which readBmp and decodeJpeg then refuse.
  std::string bytesOf(const std::string& name) const {
    std::ifstream in(folder.path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // nullopt when the bytes are not a readable BMP.
  std::optional<Image> bmpOf(const std::string& name) const { return readBmp(bytesOf(name)); }
  // The names in the folder (no temporary file may be left behind).
  std::vector<std::string> listing(const std::string& sub = "") const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder.path(sub)))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The file gets ".bmp" added, holds the whole desktop including its negative half, and is the only
// entry in the folder.
TEST_F(ScreenImagesSave, WholeDesktop) {
  images.setDesktop({-64, 0, 128, 32}, noiseImage(128, 32, 2));
  ASSERT_TRUE(save("shot"));
  EXPECT_EQ(written, folder.widePath("shot.bmp"));
  const std::optional<Image> image = bmpOf("shot.bmp");
  ASSERT_TRUE(image);
  EXPECT_TRUE(samePixels(*image, images.screen));
  ASSERT_EQ(images.captured.size(), 1u);
  EXPECT_EQ(text(images.captured[0]), "{-64, 0, 63, 31}");
  EXPECT_EQ(listing(), (std::vector<std::string>{"shot.bmp"}));
}

TEST_F(ScreenImagesSave, PartsOfTheDesktop) {
  images.setDesktop({-64, 0, 128, 32}, noiseImage(128, 32, 2));
  struct Case {
    int64_t x, y, w, h;
    int32_t wantX, wantY, wantW, wantH;
  };
  const Case cases[] = {
      {10, 5, 20, 8, 10, 5, 20, 8},          // inside, relative to the desktop's corner
      {10, 5, 0, 0, 10, 5, 118, 27},         // 0: to the far edges
      {100, 20, 500, 500, 100, 20, 28, 12},  // too wide: to the edges
      {-5, -7, 4, 3, 0, 0, 4, 3},            // before the corner: at the corner
      {1000, 1000, 0, 0, 127, 31, 1, 1},     // beyond the far edge: its last pixel
      {2, 3, -4, -1, 2, 3, 126, 29},         // a negative size reaches the edge
      {INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN, 0, 31, 128, 1},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = "part" + std::to_string(k++) + ".bmp";
    ASSERT_TRUE(save(name, 0, c.x, c.y, c.w, c.h)) << name;
    const std::optional<Image> image = bmpOf(name);
    ASSERT_TRUE(image) << name;
    EXPECT_TRUE(samePixels(*image, cut(images.screen, c.wantX, c.wantY, c.wantW, c.wantH))) << name;
  }
}

TEST_F(ScreenImagesSave, JpegNames) {
  // A smooth screen, because JPEG's loss on noise would exceed any useful tolerance.
  images.setDesktop({0, 0, 64, 48}, smoothImage(64, 48));
  for (const char* name : {"a.jpg", "b.JPEG", "c.jpe", "d.JpG"}) {
    ASSERT_TRUE(save(name)) << name;
    EXPECT_EQ(written, folder.widePath(name));
    const std::string bytes = bytesOf(name);
    ASSERT_GE(bytes.size(), 2u);
    // Every JPEG file starts with the start-of-image marker, whatever case its extension has.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8") << name;
    const std::optional<Image> image = decodeJpeg(bytes);
    ASSERT_TRUE(image) << name;
    EXPECT_TRUE(samePixels(*image, images.screen, 12)) << name;
  }
  // A quality without an image extension: ".jpg" is appended.
  ASSERT_TRUE(save("q", 0, 0, 0, 0, 0, false, 100));
  EXPECT_EQ(written, folder.widePath("q.jpg"));
  const std::optional<Image> best = decodeJpeg(bytesOf("q.jpg"));
  ASSERT_TRUE(best);
  EXPECT_TRUE(samePixels(*best, images.screen, 6));
  // Out-of-range qualities are clamped, not refused.
  for (int64_t q : {int64_t(0), int64_t(-5), int64_t(1000), INT64_MIN}) {
    ASSERT_TRUE(save("r.jpg", 0, 0, 0, 0, 0, false, q)) << q;
    EXPECT_TRUE(decodeJpeg(bytesOf("r.jpg"))) << q;
  }
  // ".bmp" wins over a quality.
  ASSERT_TRUE(save("s.bmp", 0, 0, 0, 0, 0, false, 50));
  const std::optional<Image> bmp = bmpOf("s.bmp");
  ASSERT_TRUE(bmp);
  EXPECT_TRUE(samePixels(*bmp, images.screen));
}

TEST(ScreenImagesSaveName, ExtensionAppendedOrKept) {
  struct Case {
    const char16_t* file;
    bool quality;
    const char16_t* name;
    ImageFileKind kind;
  };
  // Extensions match in any case. An unknown extension such as ".png" is kept, and the kind's
  // extension is appended. Dots in a folder name and a bare "bmp" without a dot do not count.
  const Case cases[] = {
      {u"x", false, u"x.bmp", ImageFileKind::kBmp},
      {u"x", true, u"x.jpg", ImageFileKind::kJpeg},
      {u"x.Bmp", false, u"x.Bmp", ImageFileKind::kBmp},
      {u"x.BMP", true, u"x.BMP", ImageFileKind::kBmp},
      {u"x.jpg", false, u"x.jpg", ImageFileKind::kJpeg},
      {u"x.JPEG", false, u"x.JPEG", ImageFileKind::kJpeg},
      {u"x.jpe", true, u"x.jpe", ImageFileKind::kJpeg},
      {u"x.png", false, u"x.png.bmp", ImageFileKind::kBmp},
      {u"x.png", true, u"x.png.jpg", ImageFileKind::kJpeg},
      {u"dir.jpg\\x", false, u"dir.jpg\\x.bmp", ImageFileKind::kBmp},
      {u"xbmp", false, u"xbmp.bmp", ImageFileKind::kBmp},
  };
  for (const Case& c : cases) {
    u16 name;
    EXPECT_EQ(savedFileName(c.file, c.quality, name), c.kind) << toUtf8(c.file);
    EXPECT_EQ(toUtf8(name), toUtf8(c.name));
  }
}

class ScreenImagesSaveWindow : public ScreenImagesSave {
 protected:
  static constexpr WindowHandle kWindow = 77;
  int64_t id = 0;
  void SetUp() override {
    // Window rectangle (10, 5)-(40, 25): 30 x 20; client (12, 8)-(38, 23): 26 x 15.
    ws.windows[kWindow] = {{10, 5, 40, 25}, {12, 8, 38, 23}};
    // Window 77 is turned into the script's id, the same way the tests in the origin group do it.
    id = idFromHandle(run, kWindow);
    // Sized to the window (30 x 20) and the client area (26 x 15), with seeds that make them
    // differ from the screen.
    images.painted = noiseImage(30, 20, 100);
    images.paintedClient = noiseImage(26, 15, 200);
  }
};

TEST_F(ScreenImagesSaveWindow, UncoveredWindowIsCopiedFromTheScreen) {
  ASSERT_TRUE(save("w.bmp", id));
  std::optional<Image> image = bmpOf("w.bmp");
  ASSERT_TRUE(image);
  // An uncovered window is copied from the screen at its rectangle; windowUncovered was asked
  // about {10, 5, 39, 24}, and nothing was painted.
  EXPECT_TRUE(samePixels(*image, cut(images.screen, 10, 5, 30, 20)));
  ASSERT_EQ(images.uncoveredAsked.size(), 1u);
  EXPECT_EQ(text(images.uncoveredAsked[0]), "{10, 5, 39, 24}");
  EXPECT_TRUE(images.paintedAsClient.empty());

  ASSERT_TRUE(save("part.bmp", id, 4, 3, 5, 0));
  image = bmpOf("part.bmp");
  ASSERT_TRUE(image);
  // Offset (4, 3) from (10, 5) gives (14, 8). Width 5, and height 0 reaches the bottom: 20 - 3 =
  // 17.
  EXPECT_TRUE(samePixels(*image, cut(images.screen, 14, 8, 5, 17)));

  ASSERT_TRUE(save("client.bmp", id, 0, 0, 0, 0, true));
  image = bmpOf("client.bmp");
  ASSERT_TRUE(image);
  // Client capture starts at the client corner (12, 8) and is 26 x 15.
  EXPECT_TRUE(samePixels(*image, cut(images.screen, 12, 8, 26, 15)));
}

TEST_F(ScreenImagesSaveWindow, CoveredWindowPaintsItself) {
  images.uncovered = false;
  ASSERT_TRUE(save("w.bmp", id, 2, 3, 10, 4));
  std::optional<Image> image = bmpOf("w.bmp");
  ASSERT_TRUE(image);
  // A covered window is painted, not captured, and the requested part is cut from the painted
  // picture.
  EXPECT_TRUE(samePixels(*image, cut(images.painted, 2, 3, 10, 4)));
  EXPECT_TRUE(images.captured.empty());

  ASSERT_TRUE(save("c.bmp", id, 0, 0, 0, 0, true));
  image = bmpOf("c.bmp");
  ASSERT_TRUE(image);
  EXPECT_TRUE(samePixels(*image, images.paintedClient));
  // One paint for the whole window, then one for the client area.
  EXPECT_EQ(images.paintedAsClient, (std::vector<bool>{false, true}));
}

TEST_F(ScreenImagesSaveWindow, PaintingThatFailsOrFallsShortSavesNothing) {
  images.uncovered = false;
  images.paintWorks = false;
  EXPECT_FALSE(save("a.bmp", id));
  images.paintWorks = true;
  // Only 20 columns painted for a 30-wide window: the whole-window save fails, while a 20 x 20
  // part fits and is saved.
  images.painted = noiseImage(20, 20, 100);  // narrower than the window
  EXPECT_FALSE(save("b.bmp", id));
  EXPECT_TRUE(save("c.bmp", id, 0, 0, 20, 20));
  // The two failed saves left no file behind.
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.bmp"}));
}

TEST_F(ScreenImagesSaveWindow, UnknownOrGoneWindowFails) {
  // Ids that name no window, and a window erased after its id was taken, all fail before any
  // capture.
  EXPECT_FALSE(save("a.bmp", id + 1));
  EXPECT_FALSE(save("b.bmp", -1));
  EXPECT_FALSE(save("c.bmp", 999999));
  ws.windows.erase(kWindow);
  EXPECT_FALSE(save("d.bmp", id));
  EXPECT_TRUE(listing().empty());
  EXPECT_TRUE(images.captured.empty());
}

TEST_F(ScreenImagesSave, EmptyNameFails) {
  EXPECT_FALSE(save(""));
  EXPECT_TRUE(listing().empty());
}

TEST_F(ScreenImagesSave, CaptureFailureWritesNothing) {
  images.captureFails = true;
  EXPECT_FALSE(save("a.bmp"));
  EXPECT_TRUE(listing().empty());
}

TEST_F(ScreenImagesSave, MissingFolderFailsAndLeavesNoFile) {
  // The path is still reported. The missing folder is not created, and no file is left.
  EXPECT_FALSE(save("missing/shot.bmp"));
  EXPECT_EQ(written, folder.widePath("missing/shot.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder.path("missing")));
  EXPECT_TRUE(listing().empty());
}

TEST_F(ScreenImagesSave, ExistingFileIsReplacedWhole) {
  {
    std::ofstream out(folder.path("old.bmp"), std::ios::binary);
    // A larger old file: the check that the new bytes are exactly a BMP shows it was replaced
    // rather than written over its start.
    out << std::string(200000, 'x');
  }
  ASSERT_TRUE(save("old.bmp", 0, 0, 0, 8, 4));
  const std::string bytes = bytesOf("old.bmp");
  EXPECT_EQ(bytes, writeBmp(cut(images.screen, 0, 0, 8, 4)));
  EXPECT_EQ(listing(), (std::vector<std::string>{"old.bmp"}));
  // And again with a JPEG of the same name kind.
  {
    std::ofstream out(folder.path("old.jpg"), std::ios::binary);
    out << std::string(200000, 'y');
  }
  ASSERT_TRUE(save("old.jpg"));
  EXPECT_TRUE(decodeJpeg(bytesOf("old.jpg")));
  // The JPEG replacing the old file is shorter than it, so nothing of the old contents remains.
  EXPECT_LT(bytesOf("old.jpg").size(), 200000u);
}

}  // namespace
}  // namespace kova::automation
