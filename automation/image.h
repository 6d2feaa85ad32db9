#pragma once
// A bitmap in memory: what a screen capture gives, what a template file is
// read into, and what an image file is written from. Portable: no
// <windows.h>; the Windows side copies device bitmaps into this form.
//
// Rows are stored top-down, `stride` bytes apart (at least width x bytes per
// pixel; no alignment promised). Pixel forms by bytes per pixel:
//   1: an index into `palette` (one entry per index used, at most 256);
//   2: 16 bits 5-5-5, blue in bits 0..4, green 5..9, red 10..14, bit 15 0;
//   3: the bytes blue, green, red;
//   4: the bytes blue, green, red and one that is not read (as uint32_t
//      masked with 0xFFFFFF: 0x00RRGGBB).
// Palette entries are in the 4-byte form (0x00RRGGBB).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::automation {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  int bytesPerPixel = 4;
  size_t stride = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;

  bool empty() const { return width <= 0 || height <= 0; }
  const uint8_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
  uint8_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride; }
  // The pixel at (x, y) in the 4-byte form, whatever form the image has.
  uint32_t bgrx(int32_t x, int32_t y) const;

  // An image of `width` x `height` pixels of `bytesPerPixel` bytes, rows
  // packed (stride = width x bytes per pixel), every byte 0. Callers check
  // the size first: the pixels of a bitmap of 2^31 pixels are allocated.
  static Image blank(int32_t width, int32_t height, int bytesPerPixel);
};

// Windows colour references (red in bits 0..7, blue in 16..23) and the
// 4-byte pixel form (red in bits 16..23, blue in 0..7) are each other's
// byte swap of red and blue.
constexpr uint32_t bgrxFromColorRef(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr uint32_t colorRefFromBgrx(uint32_t p) { return bgrxFromColorRef(p & 0xFFFFFF); }

// Conversions between the forms. The result has packed rows. A 4-byte
// image keeps the fourth byte 0 whatever the source held there.
Image toBgrx32(const Image& src);
Image toBgr24(const Image& src);
Image toRgb555(const Image& src);
// The reduced 256-colour form: every pixel becomes the index of the
// nearest colour of one fixed palette (a 6 x 6 x 6 colour cube and 40 greys),
// so that two images reduced alike compare index by index.
Image toFixedPalette(const Image& src);

}  // namespace kova::automation
