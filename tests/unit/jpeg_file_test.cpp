// JPEG files (automation/jpeg_file.h): every pixel form written and read
// back close to the original, the quality's effects, and bad images and bad
// files refused without a crash or an exit.

#include "automation/jpeg_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kova::automation {
namespace {

// The channels are plain ints, 0 to 255, so that the tests can subtract decoded bytes from them
// without unsigned wrap.
struct Rgb {
  int r, g, b;
};
using Pattern = std::function<Rgb(int32_t x, int32_t y)>;

// An image in one pixel form and the colours its pixels stand for.
struct Sample {
  Image image;
  // Holds each colour after the pixel form has rounded it, not the colour the pattern asked for.
  // The comparison then measures only what the JPEG loses.
  std::vector<Rgb> expected;  // row by row
};

// Widens a 5-bit channel to 8 bits by repeating its top bits in the low three. For example 31
// becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
int expand5(int v) { return (v << 3) | (v >> 2); }
// For example 200 gives (1000 + 127) / 255 = 4, which stands for 204, and 255 gives 1402 / 255 =
// 5.
int level6(int v) { return (v * 5 + 127) / 255; }  // 0..255 to the nearest of 6 levels

// `pattern` in the pixel form of `bytesPerPixel` (1: the nearest colour of a
// 6 x 6 x 6 palette; 2: 5 bits a channel), each row followed by `padding`
// bytes of 0xA5 that a reader must skip.
Sample makeSample(int32_t w, int32_t h, int bytesPerPixel, const Pattern& pattern, size_t padding = 0) {
  Sample s;
  Image& im = s.image;
  im.width = w;
  im.height = h;
  im.bytesPerPixel = bytesPerPixel;
  // The padding is counted into the stride, so row(y) lands past the previous row's 0xA5 bytes.
  im.stride = static_cast<size_t>(w) * bytesPerPixel + padding;
  // Every byte starts as 0xA5. Bytes the loop never writes, the row padding, keep that value, so a
  // reader that does not skip them picks up a colour the pattern never had.
  im.pixels.assign(im.stride * static_cast<size_t>(h), 0xA5);
  if (bytesPerPixel == 1) {
    // Index i holds levels i / 36, i / 6 % 6 and i % 6, each times 51, in 0xRRGGBB order. This
    // matches the r * 36 + g * 6 + b index written below, and level 5 reaches 255.
    for (int i = 0; i < 216; ++i) {
      uint32_t r = (i / 36) * 51, g = (i / 6 % 6) * 51, b = (i % 6) * 51;
      im.palette.push_back((r << 16) | (g << 8) | b);
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = im.row(y);
    for (int32_t x = 0; x < w; ++x) {
      Rgb c = pattern(x, y);
      switch (bytesPerPixel) {
        case 1: {
          int r = level6(c.r), g = level6(c.g), b = level6(c.b);
          p[x] = static_cast<uint8_t>(r * 36 + g * 6 + b);
          c = {r * 51, g * 51, b * 51};
          break;
        }
        case 2: {
          // Each channel keeps its top 5 bits, packed with red in bits 10 to 14, green in 5 to 9
          // and blue in 0 to 4, low byte first. For example (255, 128, 0) packs to 0x7E00 and is
          // expected back as (255, 132, 0).
          int r = c.r >> 3, g = c.g >> 3, b = c.b >> 3;
          unsigned v = (r << 10) | (g << 5) | b;
          p[2 * x] = static_cast<uint8_t>(v);
          p[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          c = {expand5(r), expand5(g), expand5(b)};
          break;
        }
        // The 3- and 4-byte forms store blue, green, red, and the 4-byte form's fourth byte is
        // zeroed.
        default:
          p[x * bytesPerPixel] = static_cast<uint8_t>(c.b);
          p[x * bytesPerPixel + 1] = static_cast<uint8_t>(c.g);
          p[x * bytesPerPixel + 2] = static_cast<uint8_t>(c.r);
          if (bytesPerPixel == 4) p[x * 4 + 3] = 0;
      }
      s.expected.push_back(c);
    }
  }
  return s;
}

Rgb gradient(int32_t x, int32_t y, int32_t w, int32_t h) {
  // A side of one pixel would divide by zero, so it takes a fixed mid value. Blue runs against the
  // mean of the other two channels.
  int gx = w > 1 ? x * 255 / (w - 1) : 128;
  int gy = h > 1 ? y * 255 / (h - 1) : 64;
  return {gx, gy, 255 - (gx + gy) / 2};
}

struct Errors {
  double worstMean = 0;  // the largest of the channels' mean absolute errors
  // The largest single-channel absolute difference over all pixels.
  int max = 0;
};

// How far `decoded` (expected: the 4-byte form, packed) is from `expected`.
Errors compare(const Image& decoded, const Sample& s) {
  Errors e;
  EXPECT_EQ(decoded.width, s.image.width);
  EXPECT_EQ(decoded.height, s.image.height);
  EXPECT_EQ(decoded.bytesPerPixel, 4);
  EXPECT_EQ(decoded.stride, static_cast<size_t>(decoded.width) * 4);
  EXPECT_EQ(decoded.pixels.size(), decoded.stride * static_cast<size_t>(decoded.height));
  // On a size mismatch the loop would read outside the pixels, so it reports errors of 1000
  // instead, which fail every bound the tests check.
  if (decoded.width != s.image.width || decoded.height != s.image.height ||
      decoded.pixels.size() != static_cast<size_t>(decoded.width) * decoded.height * 4) {
    e.worstMean = e.max = 1000;
    return e;
  }
  double sum[3] = {0, 0, 0};
  for (size_t i = 0; i < s.expected.size(); ++i) {
    const uint8_t* p = &decoded.pixels[i * 4];
    const Rgb& c = s.expected[i];
    // The decoded bytes are blue, green, red at offsets 0, 1 and 2.
    int diff[3] = {std::abs(p[2] - c.r), std::abs(p[1] - c.g), std::abs(p[0] - c.b)};
    for (int k = 0; k < 3; ++k) {
      sum[k] += diff[k];
      e.max = std::max(e.max, diff[k]);
    }
    // The decoder is expected to leave each fourth byte 0.
    EXPECT_EQ(p[3], 0) << "pixel " << i;
  }
  // Each channel's mean is taken on its own, and the worst one is kept.
  for (double channel : sum) e.worstMean = std::max(e.worstMean, channel / s.expected.size());
  return e;
}

std::string encodeOrFail(const Image& image, int quality) {
  std::optional<std::string> jpeg = encodeJpeg(image, quality);
  EXPECT_TRUE(jpeg.has_value());
  // An empty string lets the test go on: the failed expectation is already recorded, and decoding
  // the empty string then fails as well.
  return jpeg.value_or(std::string());
}

// The image of `jpeg`, or an empty one (which compare reports) when it does
// not decode.
Image decodeOrFail(const std::string& jpeg) {
  std::optional<Image> image = decodeJpeg(jpeg);
  EXPECT_TRUE(image.has_value());
  return image.value_or(Image{});
}

// The offset of the first frame header (SOF0..SOF2) of a file.
size_t frameHeader(const std::string& jpeg) {
  // The scan starts after the two SOI bytes and takes the first 0xFF followed by a byte from 0xC0
  // to 0xC3.
  for (size_t i = 2; i + 10 < jpeg.size(); ++i) {
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (static_cast<uint8_t>(jpeg[i + 1]) & 0xFC) == 0xC0 &&
        static_cast<uint8_t>(jpeg[i + 1]) != 0xC4) {
      return i;
    }
  }
  // Returning 0 lets the calling test carry on and fail rather than stop.
  ADD_FAILURE() << "no frame header";
  return 0;
}

// A copy of `jpeg` whose frame header claims `width` x `height`.
std::string withSize(std::string jpeg, uint16_t width, uint16_t height) {
  size_t sof = frameHeader(jpeg);
  // A frame header holds the marker (2 bytes), the length (2) and the precision (1), then the
  // height and width as big-endian 16-bit values at offsets 5 and 7.
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

// A greyscale 16 x 8 progressive JPEG (grey = 12x + 8y), made with libjpeg.
const uint8_t kGreyProgressive[] = {
    0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04,
    0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0a, 0x07, 0x07, 0x06, 0x08, 0x0c, 0x0a, 0x0c,
    0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d, 0x0e, 0x12, 0x10, 0x0d, 0x0e, 0x11, 0x0e, 0x0b, 0x0b, 0x10, 0x16, 0x10,
    0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0c, 0x0f, 0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xff,
    0xc2, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x15, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x08, 0xff,
    0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x31, 0xa0, 0x3f, 0xff, 0xc4, 0x00, 0x15, 0x10, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0xff,
    0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x05, 0x02, 0x10, 0xd8, 0x43, 0x6f, 0xff, 0xc4, 0x00, 0x16, 0x10,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
    0x21, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x06, 0x3f, 0x02, 0x58, 0x2c, 0x3f, 0xff, 0xc4, 0x00, 0x14,
    0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
    0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3f, 0x21, 0x00, 0x3f, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x10, 0xff, 0x00, 0xff, 0xc4, 0x00, 0x16, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0xa1, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01,
    0x00, 0x01, 0x3f, 0x10, 0x9a, 0x89, 0xa8, 0xff, 0xd9,
};
// The explicit size keeps the zero bytes inside the table.
const std::string greyProgressive(reinterpret_cast<const char*>(kGreyProgressive), sizeof kGreyProgressive);

// --- Round trips --------------------------------------------------------------

TEST(JpegRoundTrip, GradientsInEveryPixelForm) {
  // The sizes cover one pixel, sides that are not multiples of the 8 or 16 pixel block, and a
  // two-pixel-wide strip.
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {37, 23}, {64, 40}, {2, 17}};
  for (int bpp = 1; bpp <= 4; ++bpp) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << bpp << " bytes a pixel, " << w << "x" << h);
      Sample s = makeSample(w, h, bpp, [w = w, h = h](int32_t x, int32_t y) { return gradient(x, y, w, h); });
      std::optional<Image> back = decodeJpeg(encodeOrFail(s.image, 95));
      ASSERT_TRUE(back.has_value());
      Errors e = compare(*back, s);
      // The palette form's posterised steps ring more than smooth ramps.
      EXPECT_LE(e.worstMean, bpp == 1 ? 6.0 : 3.0);
      EXPECT_LE(e.max, bpp == 1 ? 48 : 16);
    }
  }
}

TEST(JpegRoundTrip, FlatColoursStayClose) {
  // Black, white, the three primaries and one mixed colour.
  const Rgb colours[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {51, 153, 204}};
  for (int bpp = 1; bpp <= 4; ++bpp) {
    for (const Rgb& colour : colours) {
      for (int quality : {50, 95}) {
        SCOPED_TRACE(testing::Message() << bpp << " bytes a pixel, colour " << colour.r << "," << colour.g << ","
                                        << colour.b << ", quality " << quality);
        Sample s = makeSample(37, 23, bpp, [&](int32_t, int32_t) { return colour; });
        std::optional<Image> back = decodeJpeg(encodeOrFail(s.image, quality));
        ASSERT_TRUE(back.has_value());
        // YCbCr rounding and the DC step only: saturated primaries move a
        // little, nothing moves far.
        EXPECT_LE(compare(*back, s).max, 8);
      }
    }
  }
}

TEST(JpegRoundTrip, RowPaddingIsSkipped) {
  for (int bpp = 1; bpp <= 4; ++bpp) {
    SCOPED_TRACE(testing::Message() << bpp << " bytes a pixel");
    auto pattern = [](int32_t x, int32_t y) { return gradient(x, y, 37, 23); };
    Sample packed = makeSample(37, 23, bpp, pattern);
    Sample padded = makeSample(37, 23, bpp, pattern, 13);
    // Padding must not change a single encoded byte, which is stronger than decoding close to the
    // original.
    EXPECT_EQ(encodeOrFail(padded.image, 80), encodeOrFail(packed.image, 80));
  }
}

TEST(JpegRoundTrip, UnusedPixelBitsAreIgnored) {
  auto pattern = [](int32_t x, int32_t y) { return gradient(x, y, 20, 10); };
  // The fourth byte of the 4-byte form.
  Sample bgrx = makeSample(20, 10, 4, pattern);
  Image filled = bgrx.image;
  // Sets every fourth byte, and only those, to 0xFF.
  for (size_t i = 3; i < filled.pixels.size(); i += 4) filled.pixels[i] = 0xFF;
  EXPECT_EQ(encodeOrFail(filled, 75), encodeOrFail(bgrx.image, 75));
  // Bit 15 of the 5-5-5 form.
  Sample rgb555 = makeSample(20, 10, 2, pattern);
  Image high = rgb555.image;
  // Sets bit 15 of each little-endian 5-5-5 pixel through its high byte.
  for (size_t i = 1; i < high.pixels.size(); i += 2) high.pixels[i] |= 0x80;
  EXPECT_EQ(encodeOrFail(high, 75), encodeOrFail(rgb555.image, 75));
}

TEST(JpegRoundTrip, PaletteIndexPastThePaletteIsBlack) {
  Image im;
  im.width = 16;
  im.height = 8;
  im.bytesPerPixel = 1;
  im.stride = 16;
  im.palette = {0xFFFFFF, 0x00FF00};
  // Index 7 lies past the two-entry palette. Only the first eight bytes use entry 1, and entry 0
  // is never used.
  im.pixels.assign(16 * 8, 7);
  for (int x = 0; x < 8; ++x) im.pixels[x] = 1;
  Image explicitBlack = im;
  // Grows the palette to eight entries, filling the new ones with 0, so index 7 is an explicit
  // black.
  explicitBlack.palette.resize(8, 0);
  EXPECT_EQ(encodeOrFail(im, 90), encodeOrFail(explicitBlack, 90));
}

// --- Quality ------------------------------------------------------------------

TEST(JpegQuality, HigherQualityGivesLargerFiles) {
  Sample s = makeSample(64, 48, 4, [](int32_t x, int32_t y) {
    return Rgb{(x * 37 + y * 11) % 256, (x * x + y * 7) % 256, (x * y * 3) % 256};
  });
  size_t low = encodeOrFail(s.image, 10).size();
  size_t middle = encodeOrFail(s.image, 50).size();
  size_t high = encodeOrFail(s.image, 95).size();
  EXPECT_LT(low, middle);
  EXPECT_LT(middle, high);
  // And it is closer to the original.
  Errors lowErrors = compare(decodeOrFail(encodeOrFail(s.image, 10)), s);
  Errors highErrors = compare(decodeOrFail(encodeOrFail(s.image, 95)), s);
  // The quality-95 image must be more than twice as close as the quality-10 one, judged by the
  // worst channel mean.
  EXPECT_LT(highErrors.worstMean * 2, lowErrors.worstMean);
}

TEST(JpegQuality, OutOfRangeIsClamped) {
  Sample s = makeSample(37, 23, 3, [](int32_t x, int32_t y) { return gradient(x, y, 37, 23); });
  // 1 and 100 are the ends of the range. 0, negative values and INT_MIN must encode exactly like
  // 1, and anything above 100 exactly like 100.
  const std::string worst = encodeOrFail(s.image, 1);
  const std::string best = encodeOrFail(s.image, 100);
  EXPECT_NE(worst, best);
  EXPECT_EQ(encodeOrFail(s.image, 0), worst);
  EXPECT_EQ(encodeOrFail(s.image, -7), worst);
  EXPECT_EQ(encodeOrFail(s.image, INT_MIN), worst);
  EXPECT_EQ(encodeOrFail(s.image, 101), best);
  EXPECT_EQ(encodeOrFail(s.image, INT_MAX), best);
}

TEST(JpegQuality, FullColourResolutionFrom90) {
  Sample s = makeSample(32, 16, 4, [](int32_t x, int32_t y) { return gradient(x, y, 32, 16); });
  // The frame header's first component: its sampling byte (H << 4 | V),
  // 2 x 2 when the colour planes are halved, 1 x 1 when they are not.
  auto lumaSampling = [](const std::string& jpeg) {
    size_t sof = frameHeader(jpeg);
    // After the precision, height and width comes the component count at offset 9, then three
    // bytes per component (id, sampling, table), so the first component's sampling byte sits at
    // offset 11.
    EXPECT_EQ(static_cast<uint8_t>(jpeg[sof + 9]), 3);  // components
    return static_cast<uint8_t>(jpeg[sof + 11]);
  };
  // At 89 the luma is sampled 2 x 2, which means the colour planes are halved. From 90 up all
  // components are sampled 1 x 1.
  EXPECT_EQ(lumaSampling(encodeOrFail(s.image, 89)), 0x22);
  EXPECT_EQ(lumaSampling(encodeOrFail(s.image, 90)), 0x11);
  EXPECT_EQ(lumaSampling(encodeOrFail(s.image, 100)), 0x11);

  // One-pixel columns of red and blue stay apart only at full resolution.
  Sample stripes = makeSample(32, 16, 4, [](int32_t x, int32_t) { return x % 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
  Errors halved = compare(decodeOrFail(encodeOrFail(stripes.image, 89)), stripes);
  Errors full = compare(decodeOrFail(encodeOrFail(stripes.image, 90)), stripes);
  EXPECT_GT(halved.worstMean, 60);
  EXPECT_LT(full.worstMean, 20);
}

// --- Images that cannot be written ---------------------------------------------

TEST(JpegEncodeRefuses, EmptyImages) {
  // Zero and negative sides, with a stride and pixel buffer that would otherwise be enough, so
  // only the dimensions can cause the refusal.
  const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {0, 5}, {5, 0}, {-1, 5}, {5, -3}};
  for (auto [w, h] : sizes) {
    Image im;
    im.width = w;
    im.height = h;
    im.bytesPerPixel = 4;
    im.stride = 20;
    im.pixels.assign(100, 0);
    EXPECT_FALSE(encodeJpeg(im, 80).has_value()) << w << "x" << h;
  }
  EXPECT_FALSE(encodeJpeg(Image{}, 80).has_value());
}

TEST(JpegEncodeRefuses, SidesOverTheJpegLimit) {
  // The 1-byte form keeps the buffer for a side one past the limit small.
  Sample wide = makeSample(kJpegMaxSide + 1, 1, 1, [](int32_t, int32_t) { return Rgb{0, 0, 0}; });
  EXPECT_FALSE(encodeJpeg(wide.image, 80).has_value());
  Sample tall = makeSample(1, kJpegMaxSide + 1, 1, [](int32_t, int32_t) { return Rgb{0, 0, 0}; });
  EXPECT_FALSE(encodeJpeg(tall.image, 80).has_value());
}

TEST(JpegEncode, LongestSideIsWritten) {
  // The side exactly at the limit must still be written. Red cycles through 0 to 255 along it.
  Sample wide = makeSample(kJpegMaxSide, 2, 2, [](int32_t x, int32_t) { return Rgb{x % 256, 128, 0}; });
  std::optional<Image> back = decodeJpeg(encodeOrFail(wide.image, 60));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, kJpegMaxSide);
  EXPECT_EQ(back->height, 2);
}

TEST(JpegEncodeRefuses, MalformedImages) {
  const Sample good = makeSample(10, 4, 4, [](int32_t x, int32_t y) { return gradient(x, y, 10, 4); });
  ASSERT_TRUE(encodeJpeg(good.image, 80).has_value());

  // Pixel sizes outside 1 to 4.
  for (int bpp : {0, 5, -1}) {
    Image im = good.image;
    im.bytesPerPixel = bpp;
    EXPECT_FALSE(encodeJpeg(im, 80).has_value()) << bpp;
  }
  Image shortStride = good.image;
  // Ten 4-byte pixels need 40 bytes a row, so a stride of 39 is one byte short.
  shortStride.stride = 39;
  EXPECT_FALSE(encodeJpeg(shortStride, 80).has_value());
  Image shortPixels = good.image;
  // One byte less than stride times height.
  shortPixels.pixels.pop_back();
  EXPECT_FALSE(encodeJpeg(shortPixels, 80).has_value());
  // A stride whose product with the rows does not fit in size_t.
  Image hugeStride = good.image;
  // Four rows of SIZE_MAX / 2 bytes overflow size_t, so the size check must not wrap around to a
  // small number.
  hugeStride.stride = SIZE_MAX / 2;
  EXPECT_FALSE(encodeJpeg(hugeStride, 80).has_value());
  // The last row needs only its pixels, not a whole stride.
  Image tight = good.image;
  // Three full strides plus 40 bytes for the last row, 232 bytes in all, suffice even though four
  // strides would be 256.
  tight.stride = 64;
  tight.pixels.assign(64 * 3 + 40, 0x33);
  EXPECT_TRUE(encodeJpeg(tight, 80).has_value());
}

// --- Reading ------------------------------------------------------------------

TEST(JpegDecode, ProgressiveGreyscale) {
  std::optional<Image> grey = decodeJpeg(greyProgressive);
  ASSERT_TRUE(grey.has_value());
  // The ramp runs from 0 to 15 * 12 + 7 * 8 = 236, so no value clips.
  Sample expected = makeSample(16, 8, 4, [](int32_t x, int32_t y) {
    int v = x * 12 + y * 8;
    return Rgb{v, v, v};
  });
  Errors e = compare(*grey, expected);
  EXPECT_LE(e.worstMean, 2.0);
  EXPECT_LE(e.max, 10);
}

TEST(JpegDecodeRefuses, EveryTruncatedFile) {
  Sample s = makeSample(37, 23, 4, [](int32_t x, int32_t y) { return gradient(x, y, 37, 23); });
  // This covers both a file from the encoder and the progressive file. Each shorter prefix, down
  // to the empty one and up to the file minus its final byte, must be refused.
  for (const std::string& whole : {encodeOrFail(s.image, 85), greyProgressive}) {
    ASSERT_TRUE(decodeJpeg(whole).has_value());
    for (size_t n = 0; n < whole.size(); ++n) {
      EXPECT_FALSE(decodeJpeg(std::string_view(whole).substr(0, n)).has_value()) << n << " of " << whole.size();
    }
  }
}

TEST(JpegDecodeRefuses, BytesThatAreNoJpeg) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(1 + rng() % 3000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    // The first byte is kept away from 0xFF, so the data can never begin with the SOI marker.
    if (static_cast<uint8_t>(bytes[0]) == 0xFF) bytes[0] = 0;
    EXPECT_FALSE(decodeJpeg(bytes).has_value()) << round;
  }
  // These are the empty input, an SOI alone, and an SOI followed directly by EOI with no frame in
  // between.
  EXPECT_FALSE(decodeJpeg("").has_value());
  EXPECT_FALSE(decodeJpeg(std::string("\xFF\xD8", 2)).has_value());
  EXPECT_FALSE(decodeJpeg(std::string("\xFF\xD8\xFF\xD9", 4)).has_value());
}

TEST(JpegDecodeRefuses, SizesOverTheLimitOrZero) {
  const std::string jpeg = encodeOrFail(
      makeSample(37, 23, 4, [](int32_t x, int32_t y) { return gradient(x, y, 37, 23); }).image, 80);
  ASSERT_TRUE(decodeJpeg(withSize(jpeg, 37, 23)).has_value());
  // Over 2^28 pixels: refused from the header alone.
  EXPECT_FALSE(decodeJpeg(withSize(jpeg, 20000, 20000)).has_value());
  EXPECT_FALSE(decodeJpeg(withSize(jpeg, 65535, 65535)).has_value());
  // Within the limit but far larger than the data: the data runs out.
  EXPECT_FALSE(decodeJpeg(withSize(jpeg, 16384, 16384)).has_value());
  // A zero side is refused even though the rest of the file is intact.
  EXPECT_FALSE(decodeJpeg(withSize(jpeg, 0, 23)).has_value());
  EXPECT_FALSE(decodeJpeg(withSize(jpeg, 37, 0)).has_value());
}

TEST(JpegDecode, DamagedDataNeverCrashes) {
  const Sample s = makeSample(37, 23, 3, [](int32_t x, int32_t y) { return gradient(x, y, 37, 23); });
  const std::string jpeg = encodeOrFail(s.image, 85);
  std::mt19937 rng(777);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = jpeg;
    // Bytes from offset 2 on are overwritten, so the SOI stays intact. Each round changes 1 to 4
    // bytes, cycling with the round number.
    for (int k = 0; k < 1 + round % 4; ++k) damaged[2 + rng() % (damaged.size() - 2)] = static_cast<char>(rng());
    std::optional<Image> back = decodeJpeg(damaged);
    if (!back) {
      ++refused;
      continue;
    }
    // What still decodes is a whole image of the size the header gives.
    EXPECT_GT(back->width, 0);
    EXPECT_GT(back->height, 0);
    EXPECT_EQ(back->bytesPerPixel, 4);
    EXPECT_EQ(back->pixels.size(), static_cast<size_t>(back->width) * back->height * 4);
  }
  // At least one damaged file must be refused, which shows the damage reaches the parser and does
  // not all land where it is ignored.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kova::automation
