// Fuzz target: the BMP reader over any bytes. Whatever it accepts must be
// an image within the reader's limits, in the form it promises (packed
// rows, every palette index inside the palette, the unused bits clear), and
// must come back pixel for pixel through the writer and the reader. It must
// never crash, leak, hang or allocate for sizes the bytes cannot back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/bmp_file.h"

namespace {

using kova::automation::Image;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Pixel checks and the round trip over at most this many pixels: larger
// images (compressed ones may claim up to the reader's limit from a few
// bytes) get the cheap checks only, so the run keeps its speed.
constexpr int64_t kCheckedPixels = int64_t{1} << 20;

// The colour (0x00RRGGBB) of a pixel of the reader's output.
uint32_t colourAt(const Image& img, int32_t x, int32_t y) {
  const uint8_t* p = img.row(y) + static_cast<size_t>(x) * img.bytesPerPixel;
  switch (img.bytesPerPixel) {
    case 1:
      return img.palette[p[0]];
    case 2: {
      const uint32_t v = p[0] | (p[1] << 8);
      const auto eight = [](uint32_t c) { return (c * 255 + 15) / 31; };
      return eight((v >> 10) & 31) << 16 | eight((v >> 5) & 31) << 8 | eight(v & 31);
    }
    default:
      return p[0] | (p[1] << 8) | (p[2] << 16);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Image> img =
      kova::automation::readBmp(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!img) return 0;

  const int64_t w = img->width, h = img->height, bpp = img->bytesPerPixel;
  check(w > 0 && h > 0 && w <= kova::automation::kBmpMaxSide && h <= kova::automation::kBmpMaxSide);
  check(w * h <= kova::automation::kBmpMaxPixels);
  check(bpp == 1 || bpp == 2 || bpp == 4);
  check(img->stride == static_cast<size_t>(w * bpp) &&
        img->pixels.size() == img->stride * static_cast<size_t>(h));
  check(bpp == 1 ? !img->palette.empty() && img->palette.size() <= 256 : img->palette.empty());
  for (uint32_t c : img->palette) check(c <= 0xFFFFFF);
  if (w * h > kCheckedPixels) return 0;

  for (size_t i = 0; i < img->pixels.size(); ++i) {
    if (bpp == 1) check(img->pixels[i] < img->palette.size());
    if (bpp == 2 && i % 2 == 1) check((img->pixels[i] & 0x80) == 0);
    if (bpp == 4 && i % 4 == 3) check(img->pixels[i] == 0);
  }

  const std::string file = kova::automation::writeBmp(*img);
  check(file.size() == 54 + static_cast<size_t>((w * 3 + 3) / 4 * 4 * h));
  const std::optional<Image> back = kova::automation::readBmp(file);
  check(back && back->width == w && back->height == h && back->bytesPerPixel == 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) check(colourAt(*back, x, y) == colourAt(*img, x, y));
  return 0;
}
