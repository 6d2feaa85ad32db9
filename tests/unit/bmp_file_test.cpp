// The BMP reader over files assembled in memory field by field, every form a
// paint program writes and the damaged ones it must refuse; the writer
// checked by reading its files back.
#include "automation/bmp_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>

namespace kova::automation {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// One stored row: the bytes given, padded to a multiple of 4.
std::string row(std::initializer_list<int> values) {
  std::string s = bytes(values);
  s.resize((s.size() + 3) / 4 * 4, '\0');
  return s;
}

void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A BMP file's fields; bytes() lays them out as a writer would.
struct BmpFile {
  uint32_t headerSize = 40;
  int32_t width = 1, height = 1;
  uint16_t planes = 1, bitCount = 24;
  uint32_t compression = 0, clrUsed = 0;
  std::vector<uint32_t> masks;    // after a 40-byte header, or in a longer one
  std::vector<uint32_t> palette;  // 0x00RRGGBB; 3 bytes each with the core header
  std::string pixels;
  std::optional<uint32_t> offBits;  // default: right after the palette

  std::string bytes() const {
    std::string h;
    put32(h, headerSize);
    if (headerSize == 12) {
      put16(h, static_cast<uint32_t>(width));
      put16(h, static_cast<uint32_t>(height));
      put16(h, planes);
      put16(h, bitCount);
    } else {
      for (uint32_t v : {uint32_t(width), uint32_t(height)}) put32(h, v);
      put16(h, planes);
      put16(h, bitCount);
      for (uint32_t v : {compression, uint32_t(pixels.size()), 3780u, 3780u, clrUsed, 0u}) put32(h, v);
      for (size_t i = 0; h.size() < headerSize; ++i)
        put32(h, headerSize > 40 && i < masks.size() ? masks[i] : 0);
      if (headerSize == 40)
        for (uint32_t m : masks) put32(h, m);
    }
    for (uint32_t c : palette) {
      if (headerSize == 12) {
        h.push_back(static_cast<char>(c));
        h.push_back(static_cast<char>(c >> 8));
        h.push_back(static_cast<char>(c >> 16));
      } else {
        put32(h, c);
      }
    }
    std::string f = "BM";
    put32(f, static_cast<uint32_t>(14 + h.size() + pixels.size()));
    put32(f, 0);
    put32(f, offBits.value_or(static_cast<uint32_t>(14 + h.size())));
    return f + h + pixels;
  }
};

// The pixel as stored: an index, a 5-5-5 value or 0x00RRGGBB (with the
// fourth byte of the 4-byte form).
uint32_t at(const Image& img, int32_t x, int32_t y) {
  const uint8_t* p = img.row(y) + static_cast<size_t>(x) * img.bytesPerPixel;
  if (img.bytesPerPixel == 1) return p[0];
  if (img.bytesPerPixel == 2) return p[0] | (p[1] << 8);
  uint32_t v = 0;
  std::memcpy(&v, p, img.bytesPerPixel == 3 ? 3 : 4);
  return v;
}

// Every pixel of `img`, row by row from the top.
std::vector<uint32_t> all(const Image& img) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x) v.push_back(at(img, x, y));
  return v;
}

void expectShape(const Image& img, int32_t w, int32_t h, int bpp) {
  EXPECT_EQ(img.width, w);
  EXPECT_EQ(img.height, h);
  EXPECT_EQ(img.bytesPerPixel, bpp);
  EXPECT_EQ(img.stride, size_t(w) * bpp);
  EXPECT_EQ(img.pixels.size(), img.stride * h);
}

// --- Uncompressed ------------------------------------------------------------------

TEST(BmpRead, OneBitBottomUpOddWidth) {
  BmpFile f;
  f.width = 9, f.height = 2, f.bitCount = 1;
  f.palette = {0x000000, 0xFFFFFF};
  f.pixels = row({0b10000000, 0b10000000}) + row({0b01010101, 0b00000000});  // bottom row first
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 9, 2, 1);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(img->palette, f.palette);
}

TEST(BmpRead, FourBitShortPaletteIndexPastItReadsBlack) {
  BmpFile f;
  f.width = 3, f.height = 1, f.bitCount = 4, f.clrUsed = 2;
  f.palette = {0x112233, 0x445566};
  f.pixels = row({0x10, 0x70});
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 3, 1, 1);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{1, 0, 7}));
  EXPECT_EQ(img->palette, (std::vector<uint32_t>{0x112233, 0x445566, 0, 0, 0, 0, 0, 0}));
}

TEST(BmpRead, EightBitTopDownFullPalette) {
  BmpFile f;
  f.width = 3, f.height = -2, f.bitCount = 8;
  for (uint32_t i = 0; i < 256; ++i) f.palette.push_back(i * 0x010101);
  f.pixels = row({1, 2, 3}) + row({253, 254, 255});  // top row first
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 3, 2, 1);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{1, 2, 3, 253, 254, 255}));
  EXPECT_EQ(img->palette.size(), 256u);
  EXPECT_EQ(img->palette[254], 0xFEFEFEu);
}

TEST(BmpRead, SixteenBitsKeep555AndClearTheTopBit) {
  BmpFile f;
  f.width = 3, f.bitCount = 16;
  f.pixels = row({0x1F, 0x80, 0xE0, 0x03, 0x00, 0x7C});
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 3, 1, 2);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0x001F, 0x03E0, 0x7C00}));
}

TEST(BmpRead, SixteenBitFields565And555ScaleToEightBits) {
  BmpFile f;
  f.width = 3, f.bitCount = 16, f.compression = 3;
  f.masks = {0xF800, 0x07E0, 0x001F};
  // white, green 32 of 63, red 16 of 31
  f.pixels = row({0xFF, 0xFF, 0x00, 0x04, 0x00, 0x80});
  auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 3, 1, 4);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0xFFFFFF, 0x008200, 0x840000}));

  f.masks = {0x7C00, 0x03E0, 0x001F};
  f.pixels = row({0xFF, 0xFF, 0x1F, 0x00, 0x00, 0x00});  // bit 15 is in no mask
  img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0xFFFFFF, 0x0000FF, 0}));
}

TEST(BmpRead, TwentyFourAndThirtyTwoBitsDropAlpha) {
  BmpFile f;
  f.width = 3, f.height = 2;
  f.pixels = row({1, 2, 3, 4, 5, 6, 7, 8, 9}) + row({10, 11, 12, 13, 14, 15, 16, 17, 18});
  auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 3, 2, 4);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}));

  f.bitCount = 32, f.width = 1;
  f.pixels = bytes({1, 2, 3, 0xFF, 4, 5, 6, 0x80});
  img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0x060504, 0x030201}));
}

TEST(BmpRead, ThirtyTwoBitFieldsWithAlphaInEveryHeader) {
  // ARGB in 8-8-8-8, and the masks after a 40-byte header, in V3, V4 and V5.
  for (uint32_t headerSize : {40u, 56u, 108u, 124u}) {
    for (uint32_t compression : {3u, 6u}) {
      SCOPED_TRACE(testing::Message() << headerSize << " " << compression);
      BmpFile f;
      f.headerSize = headerSize, f.width = 2, f.bitCount = 32, f.compression = compression;
      f.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};  // red, green, blue high to low; alpha low byte
      if (compression == 6 || headerSize > 40) f.masks.push_back(0x000000FF);
      f.pixels = bytes({0x7F, 0x11, 0x22, 0x33, 0xFF, 0, 0, 0xFF});
      const auto img = readBmp(f.bytes());
      ASSERT_TRUE(img);
      expectShape(*img, 2, 1, 4);
      EXPECT_EQ(all(*img), (std::vector<uint32_t>{0x112233, 0x0000FF}));
    }
  }
}

TEST(BmpRead, WideAndNarrowMasksScaleToFullRange) {
  BmpFile f;
  f.headerSize = 52, f.width = 2, f.bitCount = 32, f.compression = 3;
  f.masks = {0x3FF00000, 0x000FFC00, 0x00000001};                      // 10-10-1
  f.pixels = bytes({0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0x00, 0x20});  // all set; red 512 of 1023
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0xFFFFFF, 0x800000}));
}

TEST(BmpRead, CoreHeaderWithThreeBytePalette) {
  BmpFile f;
  f.headerSize = 12, f.width = 2, f.height = 2, f.bitCount = 8;
  for (uint32_t i = 0; i < 256; ++i) f.palette.push_back(i << 16 | 0x0100);
  f.pixels = row({1, 2}) + row({3, 4});
  auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 2, 2, 1);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{3, 4, 1, 2}));
  EXPECT_EQ(img->palette[4], 0x040100u);

  f.bitCount = 24, f.palette.clear();
  f.pixels = row({1, 2, 3, 4, 5, 6}) + row({7, 8, 9, 10, 11, 12});
  img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0x090807, 0x0C0B0A, 0x030201, 0x060504}));
}

TEST(BmpRead, PixelDataOffset) {
  BmpFile f;
  f.width = 1, f.bitCount = 8, f.clrUsed = 2, f.palette = {0xAA, 0x01};
  const uint32_t afterPalette = 14 + 40 + 8;

  f.pixels = bytes({9, 9, 9, 9, 1, 0, 0, 0});  // a gap before the data
  f.offBits = afterPalette + 4;
  EXPECT_EQ(all(*readBmp(f.bytes())), std::vector<uint32_t>{1});

  f.pixels = row({1});
  f.offBits = 0xFFFFFF00;  // past the end: the data follows the palette
  EXPECT_EQ(all(*readBmp(f.bytes())), std::vector<uint32_t>{1});

  f.offBits = afterPalette - 4;  // inside the palette: it keeps one entry
  f.pixels = bytes({0, 0, 0});
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(at(*img, 0, 0), 1u);  // the second entry's first byte, now past the palette
  EXPECT_EQ(img->palette, (std::vector<uint32_t>{0xAA, 0}));
}

// --- Run-length encoded ------------------------------------------------------------

TEST(BmpRead, Rle8EveryEscape) {
  BmpFile f;
  f.width = 6, f.height = 4, f.bitCount = 8, f.compression = 1;
  f.palette.assign(256, 0x808080);
  f.pixels = bytes({3, 7,              // bottom row: 7 7 7
                    0, 3, 1, 2, 3, 0,  // literal 1 2 3, padded
                    0, 0,              // end of line
                    0, 2, 2, 1,        // two right, one up: row 2, x 2
                    2, 9,              // 9 9
                    0, 0,              // end of line: row 3
                    0, 4, 5, 6, 7, 8,  // literal, even: no pad
                    0, 1,              // end of bitmap
                    1, 1});            // never read
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  expectShape(*img, 6, 4, 1);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{5, 6, 7, 8, 0, 0,  //
                                              0, 0, 9, 9, 0, 0,  //
                                              0, 0, 0, 0, 0, 0,  //
                                              7, 7, 7, 1, 2, 3}));
  EXPECT_EQ(img->palette.size(), 256u);
}

TEST(BmpRead, Rle4EveryEscape) {
  BmpFile f;
  f.width = 7, f.height = 3, f.bitCount = 4, f.compression = 2, f.clrUsed = 10;
  f.palette.assign(10, 0x123456);
  f.pixels = bytes({5, 0x12,                    // 1 2 1 2 1
                    0, 0,                       // end of line
                    0, 5, 0x34, 0x56, 0x70, 0,  // literal 3 4 5 6 7: three bytes, padded
                    0, 2, 1, 1,                 // delta to row 2, x 6
                    1, 0xF0,                    // 15, past the palette
                    0, 1});
  const auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 15,  //
                                              3, 4, 5, 6, 7, 0, 0,   //
                                              1, 2, 1, 2, 1, 0, 0}));
  EXPECT_EQ(img->palette.size(), 16u);
  EXPECT_EQ(img->palette[15], 0u);
}

TEST(BmpRead, RleRunsAndMovesPastTheImageAreCut) {
  BmpFile f;
  f.width = 3, f.height = 2, f.bitCount = 8, f.compression = 1;
  f.pixels = bytes({255, 4,                        // run past the row end
                    0,   0,                        // end of line
                    0,   5, 1,   2,   3, 4, 5, 0,  // literal past the row end
                    0,   2, 200, 0,                // far right
                    3,   6,                        // nothing
                    0,   2, 0,   200,              // far up: decoding ends
                    1,   9});
  auto img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{1, 2, 3, 4, 4, 4}));

  f.pixels = bytes({2, 8, 0, 4, 1});  // ends inside a literal, no end mark
  img = readBmp(f.bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(all(*img), (std::vector<uint32_t>{0, 0, 0, 8, 8, 1}));

  f.height = -2;  // compressed rows never run top-down
  EXPECT_FALSE(readBmp(f.bytes()));
}

// --- Refused -------------------------------------------------------------------------

BmpFile valid24() {
  BmpFile f;
  f.width = 4, f.height = 2;  // 12-byte rows: no padding
  f.pixels.assign(24, '\x55');
  return f;
}

TEST(BmpRefuse, NotABitmapOrCutShort) {
  EXPECT_FALSE(readBmp(""));
  std::string s = valid24().bytes();
  ASSERT_TRUE(readBmp(s));
  for (size_t n = 0; n < s.size(); ++n) EXPECT_FALSE(readBmp(s.substr(0, n))) << n;
  s[0] = 'X';
  EXPECT_FALSE(readBmp(s));
}

TEST(BmpRefuse, MissingPaddingOfTheLastRowOnlyIsAccepted) {
  BmpFile f = valid24();
  f.width = 3;
  std::string s = f.bytes();
  EXPECT_TRUE(readBmp(s.substr(0, s.size() - 3)));
  EXPECT_FALSE(readBmp(s.substr(0, s.size() - 4)));
}

TEST(BmpRefuse, SizesOutOfRange) {
  // Compressed: the sides alone decide, whatever data there is.
  const auto refused = [](int32_t w, int32_t h) {
    BmpFile f;
    f.width = w, f.height = h, f.bitCount = 8, f.compression = 1, f.pixels = bytes({0, 1});
    return !readBmp(f.bytes()).has_value();
  };
  EXPECT_TRUE(refused(100000, 100000));
  EXPECT_TRUE(refused(kBmpMaxSide + 1, 1));
  EXPECT_TRUE(refused(1, kBmpMaxSide + 1));
  EXPECT_TRUE(refused(8193, 8192));
  EXPECT_TRUE(refused(-4, 2));
  EXPECT_TRUE(refused(4, 0));
  EXPECT_TRUE(refused(4, INT_MIN));
  EXPECT_TRUE(refused(INT_MIN, 4));
  EXPECT_FALSE(refused(kBmpMaxSide, 1));
  EXPECT_FALSE(refused(8192, 8192));
}

TEST(BmpRefuse, HeaderFieldsOutOfRange) {
  const auto refused = [](auto change) {
    BmpFile f = valid24();
    change(f);
    return !readBmp(f.bytes()).has_value();
  };
  EXPECT_TRUE(refused([](BmpFile& f) { f.planes = 2; }));
  EXPECT_TRUE(refused([](BmpFile& f) { f.bitCount = 7; }));
  EXPECT_TRUE(refused([](BmpFile& f) { f.bitCount = 0, f.compression = 4; }));  // JPEG
  EXPECT_TRUE(refused([](BmpFile& f) { f.compression = 5; }));                  // PNG
  EXPECT_TRUE(refused([](BmpFile& f) { f.compression = 1; }));                  // RLE8 of 24 bits
  EXPECT_TRUE(refused([](BmpFile& f) { f.headerSize = 64; }));
  EXPECT_TRUE(refused([](BmpFile& f) { f.bitCount = 8, f.clrUsed = 257; }));
  EXPECT_TRUE(refused([](BmpFile& f) { f.bitCount = 8, f.clrUsed = 0xFFFFFFFF; }));
  EXPECT_TRUE(refused([](BmpFile& f) { f.bitCount = 8, f.offBits = 0; }));  // the palette runs past the end
  EXPECT_TRUE(refused([](BmpFile& f) { f.offBits = 0xFFFFFFF0, f.pixels.resize(20); }));
  EXPECT_TRUE(refused([](BmpFile& f) { f.headerSize = 12, f.bitCount = 32; }));
}

TEST(BmpRefuse, BadBitFieldMasks) {
  const auto refused = [](std::vector<uint32_t> masks, uint16_t bits) {
    BmpFile f;
    f.width = 2, f.bitCount = bits, f.compression = 3, f.masks = masks;
    f.pixels.assign(8, '\0');
    return !readBmp(f.bytes()).has_value();
  };
  EXPECT_FALSE(refused({0xF800, 0x07E0, 0x001F}, 16));
  EXPECT_TRUE(refused({0, 0, 0}, 16));
  EXPECT_TRUE(refused({0xF800, 0, 0x001F}, 16));
  EXPECT_TRUE(refused({0xFC00, 0x07E0, 0x001F}, 16));    // red and green overlap
  EXPECT_TRUE(refused({0xF900, 0x06E0, 0x001F}, 16));    // red has a gap
  EXPECT_TRUE(refused({0xF80000, 0x07E0, 0x001F}, 16));  // outside 16 bits
  EXPECT_TRUE(refused({0xFF0000, 0xFF00, 0xFF}, 24));    // bit fields need 16 or 32 bits
  BmpFile cut;
  cut.bitCount = 32, cut.compression = 3, cut.masks = {0xFF0000};
  EXPECT_FALSE(readBmp(cut.bytes().substr(0, 14 + 40 + 4)));
}

// --- Writer ----------------------------------------------------------------------------

Image image(int32_t w, int32_t h, int bpp, size_t stride) {
  Image img;
  img.width = w, img.height = h, img.bytesPerPixel = bpp, img.stride = stride;
  img.pixels.resize(stride * h);
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
  return img;
}

TEST(BmpWrite, HeaderAndPadding) {
  const std::string s = writeBmp(image(5, 3, 4, 20));
  const uint32_t rowBytes = 16;  // 15 bytes padded
  ASSERT_EQ(s.size(), 54 + 3 * rowBytes);
  const auto field = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
  };
  EXPECT_EQ(s.substr(0, 2), "BM");
  EXPECT_EQ(field(2), s.size());
  EXPECT_EQ(field(10), 54u);           // pixels right after the headers
  EXPECT_EQ(field(14), 40u);           // header size
  EXPECT_EQ(field(22), 3u);            // height, positive: bottom-up
  EXPECT_EQ(field(28) & 0xFFFF, 24u);  // bits per pixel
  EXPECT_EQ(field(34), 3 * rowBytes);  // image size
  EXPECT_EQ(field(38), 3780u);         // 96 dpi
}

TEST(BmpWrite, EveryFormReadsBack) {
  // Odd widths, and source rows with bytes past their pixels.
  Image indexed = image(5, 3, 1, 7);
  indexed.palette = {0x102030, 0x405060, 0xFFFFFF};
  for (size_t i = 0; i < indexed.pixels.size(); ++i) indexed.pixels[i] %= 4;  // 3 is past the palette
  Image rgb555 = image(3, 2, 2, 6);
  for (size_t i = 1; i < rgb555.pixels.size(); i += 2) rgb555.pixels[i] &= 0x7F;
  for (const Image& src : {indexed, rgb555, image(7, 3, 3, 21), image(3, 4, 3, 12), image(5, 2, 4, 24)}) {
    SCOPED_TRACE(testing::Message() << src.bytesPerPixel << " " << src.width);
    const auto back = readBmp(writeBmp(src));
    ASSERT_TRUE(back);
    expectShape(*back, src.width, src.height, 4);
    for (int32_t y = 0; y < src.height; ++y)
      for (int32_t x = 0; x < src.width; ++x) {
        const uint32_t p = at(src, x, y);
        uint32_t want = p & 0xFFFFFF;
        if (src.bytesPerPixel == 1) want = p < src.palette.size() ? src.palette[p] : 0;
        if (src.bytesPerPixel == 2) {
          const auto five = [](uint32_t c) { return (c * 255 + 15) / 31; };
          want = five(p >> 10 & 31) << 16 | five(p >> 5 & 31) << 8 | five(p & 31);
        }
        ASSERT_EQ(at(*back, x, y), want) << x << "," << y;
      }
  }
}

TEST(BmpWrite, RefusesImagesItCannotWrite) {
  EXPECT_EQ(writeBmp(Image{}), "");
  EXPECT_EQ(writeBmp(image(3, 2, 5, 15)), "");
  EXPECT_EQ(writeBmp(image(3, 2, 3, 8)), "");  // stride shorter than a row
  Image shortBuffer = image(3, 2, 3, 9);
  shortBuffer.pixels.pop_back();
  EXPECT_EQ(writeBmp(shortBuffer), "");
  Image hugeStride = image(1, 2, 4, 4);
  hugeStride.stride = SIZE_MAX / 2;
  EXPECT_EQ(writeBmp(hugeStride), "");
}

}  // namespace
}  // namespace kova::automation
