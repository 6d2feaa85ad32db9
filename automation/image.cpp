/*
 * Converts bitmaps between the four pixel forms by widening each row to the 4-byte form and then
 * writing it out in the target form through a per-pixel lambda. Image::bgrx decodes single pixels
 * by the same rules as rowToBgrx. The reduced form maps each colour through one table of 32768
 * nearest palette indexes; the table is built on first use and shared by every later call.
 */
#include "automation/image.h"

#include <array>
#include <cstring>

namespace kova::automation {

namespace {

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Repeats the top bits in the low ones, so 0 gives 0 and 31 gives (31 << 3) | (31 >> 2) = 248 | 7
// = 255.
uint32_t expand5(uint32_t v5) { return (v5 << 3) | (v5 >> 2); }

uint32_t bgrxFrom555(uint32_t v) {
  return (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
}

// One row of any form into the 4-byte form.
void rowToBgrx(const Image& src, int32_t y, uint32_t* out) {
  const uint8_t* p = src.row(y);
  const int32_t w = src.width;
  switch (src.bytesPerPixel) {
    case 1:
      // An index beyond the palette reads as black instead of outside the vector.
      for (int32_t x = 0; x < w; ++x) out[x] = p[x] < src.palette.size() ? src.palette[p[x]] & 0xFFFFFF : 0;
      break;
    case 2:
      for (int32_t x = 0; x < w; ++x) out[x] = bgrxFrom555(uint32_t(p[2 * x]) | (uint32_t(p[2 * x + 1]) << 8));
      break;
    case 3:
      for (int32_t x = 0; x < w; ++x)
        out[x] = uint32_t(p[3 * x]) | (uint32_t(p[3 * x + 1]) << 8) | (uint32_t(p[3 * x + 2]) << 16);
      break;
    default:
      for (int32_t x = 0; x < w; ++x) out[x] = load32(p + 4 * size_t(x)) & 0xFFFFFF;
      break;
  }
}

// Converts row by row through the 4-byte form; `put` writes one pixel.
template <class Put>
Image convert(const Image& src, int bytesPerPixel, Put put) {
  Image out = Image::blank(src.width, src.height, bytesPerPixel);
  // A source with no pixels gives an empty result with no rows to write.
  if (out.empty()) return out;
  std::vector<uint32_t> line(static_cast<size_t>(src.width));
  for (int32_t y = 0; y < src.height; ++y) {
    rowToBgrx(src, y, line.data());
    uint8_t* o = out.row(y);
    for (int32_t x = 0; x < src.width; ++x) put(o, x, line[static_cast<size_t>(x)]);
  }
  return out;
}

// The fixed palette of the reduced form: the 6 x 6 x 6 cube first, then 40
// greys strictly between black and white.
constexpr int kCubeLevels = 6;
constexpr int kGreys = 40;

std::array<uint32_t, 256> makeFixedPalette() {
  std::array<uint32_t, 256> p{};
  int i = 0;
  for (int r = 0; r < kCubeLevels; ++r)
    for (int g = 0; g < kCubeLevels; ++g)
      for (int b = 0; b < kCubeLevels; ++b) p[i++] = uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51);
  for (int k = 1; k <= kGreys; ++k) {
    // Rounds k*255/41: k = 1 gives 275/41 = 6 and k = 40 gives 10220/41 = 249, so no grey equals
    // black or white.
    const uint32_t v = uint32_t((k * 255 + 20) / 41);
    p[i++] = v << 16 | v << 8 | v;
  }
  return p;
}

// Squared distance over the three channels, used only to compare candidates.
int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) {
    const int x = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    d += x * x;
  }
  return d;
}

// The nearest palette index of every 5-5-5 colour: both images of a search
// go through the same table, so equal pixels always give equal indexes.
struct ReducedTable {
  std::array<uint32_t, 256> palette = makeFixedPalette();
  std::array<uint8_t, 32768> index{};
  ReducedTable() {
    for (uint32_t v = 0; v < 32768; ++v) {
      const uint32_t c = bgrxFrom555(v);
      const auto chan = [&](int s) { return int((c >> s) & 0xFF); };
      // Rounds a channel to the nearest cube step, e.g. 200 gives (1000 + 127)/255 = 4, level 204.
      const auto level = [](int x) { return (x * (kCubeLevels - 1) + 127) / 255; };
      const int cube = level(chan(16)) * 36 + level(chan(8)) * 6 + level(chan(0));
      // Rounding each channel already gives the nearest cube colour, so only the 40 greys are
      // tried; a grey must be strictly closer to win.
      int best = cube;
      int bestDistance = distance(c, palette[static_cast<size_t>(cube)]);
      for (int k = 216; k < 256; ++k) {
        const int d = distance(c, palette[static_cast<size_t>(k)]);
        if (d < bestDistance) best = k, bestDistance = d;
      }
      index[v] = static_cast<uint8_t>(best);
    }
  }
};

const ReducedTable& reducedTable() {
  // A function-local static is built once, on the first call, and C++ serialises that first
  // initialisation.
  static const ReducedTable table;
  return table;
}

// Keeps the top 5 bits of each channel: 0x00FF8000 gives red 31, green 16, blue 0, i.e. 0x7E00.
uint32_t rgb555(uint32_t c) { return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F); }

}  // namespace

Image Image::blank(int32_t width, int32_t height, int bytesPerPixel) {
  Image image;
  image.bytesPerPixel = bytesPerPixel;
  // A non-positive size leaves width, height and stride 0 with no pixels, yet keeps the asked
  // bytesPerPixel.
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.stride = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  image.pixels.assign(image.stride * static_cast<size_t>(height), 0);
  return image;
}

uint32_t Image::bgrx(int32_t x, int32_t y) const {
  const uint8_t* p = row(y) + static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel);
  switch (bytesPerPixel) {
    case 1: return *p < palette.size() ? palette[*p] & 0xFFFFFF : 0;
    case 2: return bgrxFrom555(uint32_t(p[0]) | (uint32_t(p[1]) << 8));
    case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default: return load32(p) & 0xFFFFFF;
  }
}

Image toBgrx32(const Image& src) {
  // The colour comes masked to 24 bits, so the fourth byte is always written 0.
  return convert(src, 4, [](uint8_t* o, int32_t x, uint32_t c) { std::memcpy(o + 4 * size_t(x), &c, 4); });
}

Image toBgr24(const Image& src) {
  return convert(src, 3, [](uint8_t* o, int32_t x, uint32_t c) {
    uint8_t* p = o + 3 * size_t(x);
    p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
  });
}

Image toRgb555(const Image& src) {
  if (src.bytesPerPixel == 2) {
    // Already 5-5-5: only the unused top bit is cleared.
    Image out = Image::blank(src.width, src.height, 2);
    for (int32_t y = 0; y < out.height; ++y) {
      std::memcpy(out.row(y), src.row(y), out.stride);
      // The odd byte of each little-endian pixel holds bit 15.
      for (size_t i = 1; i < out.stride; i += 2) out.row(y)[i] &= 0x7F;
    }
    return out;
  }
  return convert(src, 2, [](uint8_t* o, int32_t x, uint32_t c) {
    const uint32_t v = rgb555(c);
    o[2 * size_t(x)] = uint8_t(v), o[2 * size_t(x) + 1] = uint8_t(v >> 8);
  });
}

Image toFixedPalette(const Image& src) {
  const ReducedTable& table = reducedTable();
  // Going through 5-5-5 first means the low 3 bits of each channel never change the index.
  Image out = convert(src, 1, [&](uint8_t* o, int32_t x, uint32_t c) { o[x] = table.index[rgb555(c)]; });
  out.palette.assign(table.palette.begin(), table.palette.end());
  return out;
}

}  // namespace kova::automation
