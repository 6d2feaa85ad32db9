// The screen as the image built-ins see it, in this process (Windows build
// only): a window that paints a known pattern, covered by another and
// uncovered. A covered window is asked to paint itself (PrintWindow),
// which under Wine reaches only windows of the calling process, through
// their WM_PRINTCLIENT handler: that is why this runs here and not against
// a fixture program.

#ifdef _WIN32

#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "automation/bmp_file.h"
#include "automation/image_system.h"
#include "automation/screen_images.h"
#include "automation/window_ids.h"
#include "engine/uxscr.h"
#include "script_test_support.h"

namespace kova::automation {
namespace {

constexpr int kWidth = 200, kHeight = 150;

COLORREF pattern(int x, int y) { return RGB(x % 256, (y * 3) % 256, 77); }

void paint(HWND h, HDC dc) {
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const COLORREF c = pattern(x, y);
      pixels[size_t(y) * kWidth + x] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS);
  (void)h;
}

LRESULT CALLBACK boardProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paint(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: paint(h, reinterpret_cast<HDC>(wp)); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

HWND popup(const wchar_t* cls, WNDPROC proc, int x, int y, int w, int h, DWORD exStyle) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(exStyle, cls, cls, WS_POPUP, x, y, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  return window;
}

void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Waits until the screen shows `want` at (x, y), pumping this thread's
// windows meanwhile.
bool screenShows(ImageSystem& images, int x, int y, COLORREF want) {
  for (int i = 0; i < 200; ++i) {
    pump();
    if (images.screenPixel(x, y) == std::optional<uint32_t>(want)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int mismatches(const Image& image) {
  int bad = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bad += colorRefFromBgrx(image.bgrx(x, y)) != pattern(x, y);
  return bad;
}

struct Windows {
  HWND board = popup(L"KovaTestImageBoard", boardProc, 60, 70, kWidth, kHeight, 0);
  HWND cover = nullptr;
  ~Windows() {
    if (cover) DestroyWindow(cover);
    DestroyWindow(board);
    pump();
  }
};

TEST(DesktopImages, CoveredWindowPaintsItselfAndUncoveredIsCopiedFromTheScreen) {
  ImageSystem& images = *hostImageSystem();
  WindowSystem& ws = *hostWindowSystem();
  kova::testing::RecordingHost host;
  TUScript engine{hostPlatform(), host};
  RunContext& run = engine.runContext();
  Windows w;
  ASSERT_TRUE(screenShows(images, 60 + 10, 70 + 20, pattern(10, 20)));
  const ScreenRect board{60, 70, 60 + kWidth - 1, 70 + kHeight - 1};
  EXPECT_TRUE(images.windowUncovered(uint64_t(uintptr_t(w.board)), board));
  Image shot;
  ASSERT_TRUE(images.captureScreen(board, 4, shot));
  EXPECT_EQ(mismatches(shot), 0);
  ASSERT_TRUE(images.captureScreen(board, 3, shot));
  EXPECT_EQ(mismatches(shot), 0);

  // A black topmost window over part of the board.
  w.cover = popup(L"KovaTestImageCover", DefWindowProcW, 40, 60, 100, 80, WS_EX_TOPMOST);
  ASSERT_TRUE(screenShows(images, 60 + 10, 70 + 20, RGB(0, 0, 0)));
  EXPECT_FALSE(images.windowUncovered(uint64_t(uintptr_t(w.board)), board));
  // Only part of it is covered: the rest is still uncovered.
  EXPECT_TRUE(images.windowUncovered(uint64_t(uintptr_t(w.board)), {150, 150, 200, 200}));
  Image painted;
  ASSERT_TRUE(images.paintWindow(uint64_t(uintptr_t(w.board)), true, painted));
  ASSERT_EQ(painted.width, kWidth);
  ASSERT_EQ(painted.height, kHeight);
  EXPECT_EQ(mismatches(painted), 0);

  // SAVEIMG of the covered board takes the painted picture, of a part too.
  const u16 folder = fromUtf8(::testing::TempDir());
  SaveImageRequest rq;
  rq.id = idFromHandle(run, uint64_t(uintptr_t(w.board)));
  rq.client = true;
  rq.file = folder + u"kova_covered_board.bmp";
  u16 name;
  ASSERT_TRUE(saveImage(run, images, ws, hostPlatform(), rq, name));
  std::optional<std::string> bytes = hostPlatform().readFileBytes(name);
  ASSERT_TRUE(bytes);
  std::optional<Image> saved = readBmp(*bytes);
  ASSERT_TRUE(saved);
  EXPECT_EQ(mismatches(*saved), 0);
  rq.x = 30, rq.y = 40, rq.width = 5, rq.height = 6;
  rq.file = folder + u"kova_covered_part.bmp";
  ASSERT_TRUE(saveImage(run, images, ws, hostPlatform(), rq, name));
  saved = readBmp(*hostPlatform().readFileBytes(name));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->width, 5);
  EXPECT_EQ(colorRefFromBgrx(saved->bgrx(4, 5)), pattern(34, 45));
  hostPlatform().deleteFile(folder + u"kova_covered_board.bmp");
  hostPlatform().deleteFile(folder + u"kova_covered_part.bmp");

  // moveWindow moves without sizing.
  images.moveWindow(uint64_t(uintptr_t(w.cover)), 300, 310);
  RECT r;
  GetWindowRect(w.cover, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 310);
  EXPECT_EQ(r.right - r.left, 100);
}

TEST(DesktopImages, PixelsOutsideTheDesktopAndTheDisplayForm) {
  ImageSystem& images = *hostImageSystem();
  const DesktopArea d = images.desktop();
  EXPECT_GT(d.width, 0);
  EXPECT_GT(d.height, 0);
  const int bytes = images.displayBytesPerPixel();
  EXPECT_TRUE(bytes == 1 || bytes == 2 || bytes == 3 || bytes == 4) << bytes;
  Image none;
  EXPECT_FALSE(images.captureScreen({10, 10, 9, 10}, 4, none));
}

}  // namespace
}  // namespace kova::automation

#endif
