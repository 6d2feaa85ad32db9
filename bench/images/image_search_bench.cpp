// CHKIMG's template search on synthetic full-HD screens, timed natively.
//
//   kova_image_bench [--reps N] [--write-inputs DIR]
//
// Prints one line per case, "case NAME MS HITS", the median milliseconds of
// N searches and the hits found, and "case read-once MS" for one plain read
// of the screen buffer (the memory-bandwidth floor). With --write-inputs the
// screens and templates go to DIR as raw 24-bit B,G,R files
// (NAME.screen.bgr, NAME.template.bgr, with their sizes in NAME.txt), so
// that a peer can search the very same pixels (bench/images/opencv_peer.py).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "automation/image.h"
#include "automation/image_matcher.h"

using namespace kova::automation;

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// xorshift64*: the same screen on every run.
struct Random {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    s ^= s >> 12, s ^= s << 25, s ^= s >> 27;
    return uint32_t((s * 0x2545F4914F6CDD1Dull) >> 32);
  }
};

Image randomScreen(Random& rng) {
  Image img = Image::blank(kWidth, kHeight, 4);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t c = rng.next() & 0xFFFFFF;
      std::memcpy(img.row(y) + 4 * size_t(x), &c, 4);
    }
  return img;
}

Image crop(const Image& src, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  Image out = Image::blank(w, h, 4);
  for (int32_t y = 0; y < h; ++y) std::memcpy(out.row(y), src.row(y0 + y) + 4 * size_t(x0), 4 * size_t(w));
  return out;
}

void paste(Image& dst, const Image& src, int32_t x0, int32_t y0) {
  for (int32_t y = 0; y < src.height; ++y) std::memcpy(dst.row(y0 + y) + 4 * size_t(x0), src.row(y), 4 * size_t(src.width));
}

void setPixel(Image& img, int32_t x, int32_t y, uint32_t c) { std::memcpy(img.row(y) + 4 * size_t(x), &c, 4); }

struct Case {
  std::string name;
  const Image* screen;
  Image pattern;
  MatchRequest request;
};

double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double timeMs(int reps, F f) {
  std::vector<double> ms;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return medianMs(ms);
}

void writeInputs(const std::string& dir, const Case& c) {
  const auto write = [](const std::string& path, const Image& img) {
    const Image bgr = toBgr24(img);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bgr.pixels.data()),
                                                 std::streamsize(bgr.pixels.size()));
  };
  write(dir + "/" + c.name + ".screen.bgr", *c.screen);
  write(dir + "/" + c.name + ".template.bgr", c.pattern);
  std::ofstream(dir + "/" + c.name + ".txt") << c.screen->width << ' ' << c.screen->height << ' ' << c.pattern.width
                                              << ' ' << c.pattern.height << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 21;
  std::string inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    else if (a == "--write-inputs" && i + 1 < argc) inputs = argv[++i];
    else {
      std::fprintf(stderr, "usage: kova_image_bench [--reps N] [--write-inputs DIR]\n");
      return 2;
    }
  }
  Random rng;
  const Image screen = randomScreen(rng);

  // 4,000 copies of a 16 x 16 template on a random screen.
  Image tiled = randomScreen(rng);
  const Image tile = crop(screen, 100, 100, 16, 16);
  for (int k = 0; k < 4000; ++k) paste(tiled, tile, (k % 100) * 19, (k / 100) * 26);

  std::vector<Case> cases;
  MatchRequest first;
  cases.push_back({"exact-hit-bottom-right", &screen, crop(screen, kWidth - 32, kHeight - 32, 32, 32), first});
  Image absent = crop(screen, 0, 0, 32, 32);
  setPixel(absent, 0, 0, ~absent.bgrx(0, 0) & 0xFFFFFF);
  setPixel(absent, 1, 0, ~absent.bgrx(1, 0) & 0xFFFFFF);
  cases.push_back({"exact-miss", &screen, absent, first});
  // Mode 1: the top-left pixel's colour is clear; the template's border
  // takes it, so the anchors come from inside.
  Image framed = crop(screen, kWidth - 32, kHeight - 32, 32, 32);
  for (int32_t i = 0; i < 32; ++i) {
    setPixel(framed, i, 0, 0xFF00FF), setPixel(framed, 0, i, 0xFF00FF);
    setPixel(framed, i, 31, 0xFF00FF), setPixel(framed, 31, i, 0xFF00FF);
  }
  MatchRequest transparent;
  transparent.transparent = TransparentCorner::kTopLeft;
  cases.push_back({"mode1-hit-bottom-right", &screen, framed, transparent});
  // IMG_MSK_BGR2: the template's two low bits of every channel differ.
  Image blurred = crop(screen, kWidth - 32, kHeight - 32, 32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) setPixel(blurred, x, y, blurred.bgrx(x, y) ^ 0x030303);
  MatchRequest masked;
  masked.ignoredBits = 0x030303;
  cases.push_back({"mask-hit-bottom-right", &screen, blurred, masked});
  MatchRequest all;
  all.stopAt = 0;
  cases.push_back({"all-4000-hits", &tiled, tile, all});
  cases.push_back({"1x1-hit-bottom-right", &screen, crop(screen, kWidth - 1, kHeight - 1, 1, 1), first});
  cases.push_back({"400x300-hit-bottom-right", &screen, crop(screen, kWidth - 400, kHeight - 300, 400, 300), first});

  // One plain read of the screen buffer: the floor of any search.
  volatile uint64_t sink = 0;
  const double readMs = timeMs(reps, [&] {
    uint64_t sum = 0;
    const uint64_t* p = reinterpret_cast<const uint64_t*>(screen.pixels.data());
    const size_t n = screen.pixels.size() / 8;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    sink = sink + sum;
  });
  std::printf("case read-once %.3f\n", readMs);
  std::vector<ImageHit> hits;
  for (const Case& c : cases) {
    if (!inputs.empty()) writeInputs(inputs, c);
    const double ms = timeMs(reps, [&] { findTemplate(*c.screen, c.pattern, c.request, hits); });
    std::printf("case %s %.3f %zu", c.name.c_str(), ms, hits.size());
    if (!hits.empty()) std::printf(" %d,%d", hits.back().x, hits.back().y);
    std::printf("\n");
  }
  return 0;
}
