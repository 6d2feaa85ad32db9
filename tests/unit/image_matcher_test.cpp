// The template search behind CHKIMG: checked against a plain reference
// search on random images, plus the cases where the rules themselves show.
#include "automation/image_matcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kova::automation {
namespace {

// An image of `bpp` bytes per pixel whose pixel (x, y) is `colour(x, y)`
// in the 4-byte form; 1-byte images index a palette of the colours used.
template <class F>
Image make(int32_t w, int32_t h, int bpp, F colour) {
  Image img = Image::blank(w, h, 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      std::memcpy(img.row(y) + 4 * x, &c, 4);
    }
  switch (bpp) {
    case 2: return toRgb555(img);
    case 3: return toBgr24(img);
    case 1: {
      Image out = Image::blank(w, h, 1);
      std::vector<uint32_t> palette;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t c = img.bgrx(x, y);
          auto it = std::find(palette.begin(), palette.end(), c);
          if (it == palette.end()) it = palette.insert(palette.end(), c);
          out.row(y)[x] = static_cast<uint8_t>(it - palette.begin());
        }
      out.palette = palette;
      return out;
    }
    default: return img;
  }
}

// Puts `pattern` (4-byte form) into `area` (4-byte form) at (x, y).
void paste(Image& area, const Image& pattern, int32_t x, int32_t y) {
  for (int32_t r = 0; r < pattern.height; ++r)
    std::memcpy(area.row(y + r) + 4 * x, pattern.row(r), 4 * size_t(pattern.width));
}

// The search written as plainly as possible.
std::vector<ImageHit> reference(const Image& area, const Image& pattern, const MatchRequest& rq, bool& tooMany) {
  std::vector<ImageHit> hits;
  tooMany = false;
  if (pattern.width > area.width || pattern.height > area.height) return hits;
  const bool masked = area.bytesPerPixel >= 3;
  const uint32_t keep = masked ? 0xFFFFFF & ~bgrxFromColorRef(rq.ignoredBits) : 0xFFFFFFFF;
  auto raw = [&](const Image& img, int32_t x, int32_t y) {
    if (img.bytesPerPixel == 1) return uint32_t(img.row(y)[x]);
    if (img.bytesPerPixel == 2) return img.bgrx(x, y);  // 5-5-5 expands one to one
    return img.bgrx(x, y);
  };
  const int32_t cx = (rq.transparent == TransparentCorner::kTopRight || rq.transparent == TransparentCorner::kBottomRight)
                         ? pattern.width - 1 : 0;
  const int32_t cy = (rq.transparent == TransparentCorner::kBottomLeft || rq.transparent == TransparentCorner::kBottomRight)
                         ? pattern.height - 1 : 0;
  const uint32_t clear = raw(pattern, cx, cy);
  for (int32_t y = 0; y + pattern.height <= area.height; ++y)
    for (int32_t x = 0; x + pattern.width <= area.width; ++x) {
      bool ok = true;
      for (int32_t ty = 0; ok && ty < pattern.height; ++ty)
        for (int32_t tx = 0; ok && tx < pattern.width; ++tx) {
          const uint32_t t = raw(pattern, tx, ty);
          if (rq.transparent != TransparentCorner::kNone && t == clear) continue;
          ok = ((t ^ raw(area, x + tx, y + ty)) & keep) == 0;
        }
      if (!ok) continue;
      if (hits.size() == kMaxImageHits) {
        tooMany = true;
        return hits;
      }
      hits.push_back({x, y});
      if (hits.size() == rq.stopAt) return hits;
      x += pattern.width - 1;
    }
  return hits;
}

TEST(ImageMatcher, AgreesWithThePlainSearchOnRandomImages) {
  std::mt19937 rng(7);
  // Few colours, so that partial and whole matches are frequent.
  const uint32_t palette[] = {0x000000, 0xFFFFFF, 0x102030, 0x112131, 0x808080};
  for (int round = 0; round < 3000; ++round) {
    const int bpp = 1 + int(rng() % 4);
    const int colours = 2 + int(rng() % 3);
    const int32_t aw = 1 + int32_t(rng() % 40), ah = 1 + int32_t(rng() % 12);
    const int32_t tw = 1 + int32_t(rng() % 5), th = 1 + int32_t(rng() % 3);
    auto pick = [&](int32_t, int32_t) { return palette[rng() % colours]; };
    Image area4 = make(aw, ah, 4, pick);
    const Image pattern4 = make(tw, th, 4, pick);
    // Plant a few copies so that most rounds have hits.
    for (int k = 0; k < 3 && tw <= aw && th <= ah; ++k)
      paste(area4, pattern4, int32_t(rng() % (aw - tw + 1)), int32_t(rng() % (ah - th + 1)));
    MatchRequest rq;
    rq.transparent = static_cast<TransparentCorner>(rng() % 5);
    rq.ignoredBits = (rng() % 3 == 0) ? 0x010101 : 0;
    rq.stopAt = rng() % 4;  // 0: all
    Image area, pattern;
    if (bpp == 1) {
      // One palette for both: the pixels are made together.
      Image both = Image::blank(aw + tw, std::max(ah, th), 4);
      paste(both, area4, 0, 0);
      paste(both, pattern4, aw, 0);
      const Image indexed = make(both.width, both.height, 1, [&](int32_t x, int32_t y) { return both.bgrx(x, y); });
      area = Image::blank(aw, ah, 1);
      pattern = Image::blank(tw, th, 1);
      for (int32_t y = 0; y < ah; ++y) std::memcpy(area.row(y), indexed.row(y), size_t(aw));
      for (int32_t y = 0; y < th; ++y) std::memcpy(pattern.row(y), indexed.row(y) + aw, size_t(tw));
      area.palette = pattern.palette = indexed.palette;
    } else {
      area = make(aw, ah, bpp, [&](int32_t x, int32_t y) { return area4.bgrx(x, y); });
      pattern = make(tw, th, bpp, [&](int32_t x, int32_t y) { return pattern4.bgrx(x, y); });
    }
    bool tooMany = false;
    const std::vector<ImageHit> want = reference(area, pattern, rq, tooMany);
    std::vector<ImageHit> got;
    const MatchOutcome outcome = findTemplate(area, pattern, rq, got);
    ASSERT_EQ(got, want) << "round " << round << " bpp " << bpp;
    ASSERT_EQ(outcome == MatchOutcome::kTooManyHits, tooMany);
  }
}

TEST(ImageMatcher, HitsInOneRowDoNotOverlapButRowsMay) {
  const Image area = make(7, 2, 4, [](int32_t, int32_t) { return 0x123456u; });
  const Image pattern = make(2, 2, 4, [](int32_t, int32_t) { return 0x123456u; });
  std::vector<ImageHit> hits;
  MatchRequest rq;
  rq.stopAt = 0;
  findTemplate(area, pattern, rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{0, 0}, {2, 0}, {4, 0}}));

  const Image tall = make(2, 3, 4, [](int32_t, int32_t) { return 0x123456u; });
  const Image square = make(2, 2, 4, [](int32_t, int32_t) { return 0x123456u; });
  findTemplate(tall, square, rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{0, 0}, {0, 1}}));
}

TEST(ImageMatcher, SizesAtTheEdges) {
  const auto colour = [](int32_t x, int32_t y) { return uint32_t(x * 7 + y * 131) * 0x010203u & 0xFFFFFF; };
  const Image area = make(30, 20, 4, colour);
  std::vector<ImageHit> hits;
  MatchRequest rq;
  // The whole area, one pixel too wide, one too high.
  EXPECT_EQ(findTemplate(area, area, rq, hits), MatchOutcome::kDone);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{0, 0}}));
  const Image wider = make(31, 20, 4, colour), higher = make(30, 21, 4, colour);
  findTemplate(area, wider, rq, hits);
  EXPECT_TRUE(hits.empty());
  findTemplate(area, higher, rq, hits);
  EXPECT_TRUE(hits.empty());
  // One pixel wide, one pixel high, 1 x 1, at the last column and row.
  const auto at = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
    return make(w, h, 4, [&](int32_t x, int32_t y) { return colour(x0 + x, y0 + y); });
  };
  findTemplate(area, at(29, 12, 1, 8), rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{29, 12}}));
  findTemplate(area, at(3, 19, 27, 1), rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{3, 19}}));
  findTemplate(area, at(29, 19, 1, 1), rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{29, 19}}));
  findTemplate(area, Image{}, rq, hits);
  EXPECT_TRUE(hits.empty());
}

TEST(ImageMatcher, MaskIgnoresTheLowBitsOfThreeAndFourBytePixelsOnly) {
  const Image pattern = make(3, 1, 4, [](int32_t x, int32_t) { return 0x405060u + uint32_t(x); });
  const Image near = make(5, 1, 4, [](int32_t x, int32_t) { return x == 0 ? 0u : (0x405060u + uint32_t(x - 1)) ^ 0x010101u; });
  MatchRequest rq;
  std::vector<ImageHit> hits;
  findTemplate(near, pattern, rq, hits);
  EXPECT_TRUE(hits.empty());
  rq.ignoredBits = 0x010101;  // IMG_MSK_BGR1
  findTemplate(near, pattern, rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{1, 0}}));
  findTemplate(toBgr24(near), toBgr24(pattern), rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{1, 0}}));
  // A red-only mask leaves a green difference visible.
  rq.ignoredBits = 0xFF;  // IMG_MSK_R8
  const Image greener = make(3, 1, 4, [](int32_t x, int32_t) { return (0x405060u + uint32_t(x)) ^ 0x000100u; });
  findTemplate(greener, pattern, rq, hits);
  EXPECT_TRUE(hits.empty());
  const Image redder = make(3, 1, 4, [](int32_t x, int32_t) { return (0x405060u + uint32_t(x)) ^ 0xFF0000u; });
  findTemplate(redder, pattern, rq, hits);
  EXPECT_EQ(hits.size(), 1u);
  // 5-5-5 pixels compare whole.
  rq.ignoredBits = 0x3F3F3F;
  const Image a16 = make(2, 1, 2, [](int32_t, int32_t) { return 0x000000u; });
  const Image p16 = make(2, 1, 2, [](int32_t, int32_t) { return 0x080808u; });
  findTemplate(a16, p16, rq, hits);
  EXPECT_TRUE(hits.empty());
}

TEST(ImageMatcher, TransparentCornerColourMatchesAnything) {
  constexpr uint32_t kClear = 0xFF00FF;
  // A ring of the clear colour around a 2 x 2 core.
  const auto ring = [](int32_t x, int32_t y) {
    return (x == 0 || y == 0 || x == 3 || y == 3) ? kClear : 0x00A000u + uint32_t(x + 4 * y);
  };
  const Image pattern = make(4, 4, 4, ring);
  Image area = make(12, 8, 4, [](int32_t x, int32_t y) { return uint32_t(x * 97 + y * 31); });
  paste(area, make(2, 2, 4, [&](int32_t x, int32_t y) { return ring(x + 1, y + 1); }), 6, 3);
  std::vector<ImageHit> hits;
  for (int mode = 1; mode <= 4; ++mode) {
    MatchRequest rq;
    rq.transparent = static_cast<TransparentCorner>(mode);
    findTemplate(area, pattern, rq, hits);
    EXPECT_EQ(hits, (std::vector<ImageHit>{{5, 2}})) << mode;
  }
  MatchRequest exact;
  findTemplate(area, pattern, exact, hits);
  EXPECT_TRUE(hits.empty());
  // Only the named corner's colour is clear: a template whose bottom-right
  // corner differs from the ring is exact in mode 4 at that corner.
  Image odd = pattern;
  const uint32_t other = 0x0000FF;
  std::memcpy(odd.row(3) + 12, &other, 4);
  MatchRequest br;
  br.transparent = TransparentCorner::kBottomRight;
  findTemplate(area, odd, br, hits);
  EXPECT_TRUE(hits.empty());
  // A template of nothing but the clear colour matches every position.
  const Image clear = make(3, 2, 4, [](int32_t, int32_t) { return kClear; });
  MatchRequest all;
  all.transparent = TransparentCorner::kTopLeft;
  all.stopAt = 0;
  findTemplate(area, clear, all, hits);
  EXPECT_EQ(hits.size(), 4u * 7u);  // 12 / 3 per row, 7 rows
}

TEST(ImageMatcher, TransparentPixelsAreRecognisedBeforeMasking) {
  // The corner is 0x000001; 0x000000 differs only in a masked bit but is
  // not clear, so it must still match the area's pixel after masking.
  const Image pattern = make(2, 1, 4, [](int32_t x, int32_t) { return x == 0 ? 0x000001u : 0x000000u; });
  const Image area = make(2, 1, 4, [](int32_t x, int32_t) { return x == 0 ? 0xABCDEFu : 0xFFFFFFu; });
  MatchRequest rq;
  rq.transparent = TransparentCorner::kTopLeft;
  rq.ignoredBits = 0x010101;
  std::vector<ImageHit> hits;
  findTemplate(area, pattern, rq, hits);
  EXPECT_TRUE(hits.empty());
}

TEST(ImageMatcher, StopsAtTheNthHitAndRefusesMoreThanTheLimit) {
  const Image area = make(64, 64, 4, [](int32_t, int32_t) { return 0x112233u; });
  const Image dot = make(1, 1, 4, [](int32_t, int32_t) { return 0x112233u; });
  std::vector<ImageHit> hits;
  MatchRequest rq;
  rq.stopAt = 70;
  EXPECT_EQ(findTemplate(area, dot, rq, hits), MatchOutcome::kDone);
  ASSERT_EQ(hits.size(), 70u);
  EXPECT_EQ(hits.back(), (ImageHit{5, 1}));
  rq.stopAt = 0;
  EXPECT_EQ(findTemplate(area, dot, rq, hits), MatchOutcome::kDone);  // exactly 4096
  EXPECT_EQ(hits.size(), kMaxImageHits);
  const Image more = make(65, 64, 4, [](int32_t, int32_t) { return 0x112233u; });
  EXPECT_EQ(findTemplate(more, dot, rq, hits), MatchOutcome::kTooManyHits);
  EXPECT_EQ(hits.size(), kMaxImageHits);
  rq.stopAt = 5000;
  EXPECT_EQ(findTemplate(more, dot, rq, hits), MatchOutcome::kTooManyHits);
}

TEST(ImageMatcher, FlatRegionsOfTheTemplatesColoursGiveNoFalseHits) {
  // A white area with one template copy: the template's first row is
  // white with one dark pixel, so white alone must not be taken for a hit.
  const auto glyph = [](int32_t x, int32_t y) { return (x == 5 && y < 3) ? 0x000000u : 0xFFFFFFu; };
  const Image pattern = make(8, 4, 4, glyph);
  Image area = make(200, 50, 4, [](int32_t, int32_t) { return 0xFFFFFFu; });
  paste(area, pattern, 150, 40);
  std::vector<ImageHit> hits;
  MatchRequest rq;
  rq.stopAt = 0;
  findTemplate(area, pattern, rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{150, 40}}));
}

TEST(ImageMatcher, ReducedPaletteFormComparesNearColoursAlike) {
  // Colours a few steps apart fall on one palette entry in both images.
  const Image pattern = toFixedPalette(make(2, 2, 4, [](int32_t x, int32_t) { return x ? 0xCC0000u : 0x0000CCu; }));
  const Image area = toFixedPalette(make(6, 3, 4, [](int32_t x, int32_t y) {
    if (y >= 1 && x == 3) return 0x0201CEu;
    if (y >= 1 && x == 4) return 0xCE0102u;
    return 0x777777u;
  }));
  std::vector<ImageHit> hits;
  MatchRequest rq;
  findTemplate(area, pattern, rq, hits);
  EXPECT_EQ(hits, (std::vector<ImageHit>{{3, 1}}));
  EXPECT_EQ(area.palette.size(), 256u);
}

}  // namespace
}  // namespace kova::automation
