#include "automation/bmp_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kova::automation {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Every read below is preceded by a check that the bytes are there.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A channel value of `max` + 1 levels (max = 2^bits - 1) on the 0..255 scale,
// rounded: 0 stays 0 and max becomes 255 whatever the width.
uint8_t scaleTo8(uint64_t value, uint64_t max) { return static_cast<uint8_t>((value * 255 + max / 2) / max); }

// One colour channel of a bit-field pixel.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 1;
  uint8_t operator()(uint32_t pixel) const { return scaleTo8((pixel & mask) >> shift, max); }
};

// A mask of one unbroken run of bits within the pixel's `bitCount` bits.
std::optional<Channel> channelOf(uint32_t mask, int bitCount) {
  if (mask == 0 || (bitCount < 32 && (mask >> bitCount) != 0)) return std::nullopt;
  Channel c;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  const uint32_t run = mask >> c.shift;
  if ((run & (run + 1)) != 0) return std::nullopt;  // a gap inside the mask
  c.max = run;
  return c;
}

// What the headers say, every field checked.
struct Layout {
  int32_t width = 0;
  int32_t height = 0;  // rows, positive
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = kBiRgb;
  bool bitfields = false;
  Channel red, green, blue;
  std::vector<uint32_t> palette;
  uint64_t dataOffset = 0;
};

std::optional<Layout> parseHeaders(const uint8_t* b, const uint64_t size) {
  if (size < kFileHeaderSize + 4 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const uint32_t offBits = le32(b + 10);
  const uint32_t headerSize = le32(b + 14);
  if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize && headerSize != 52 &&
      headerSize != 56 && headerSize != 108 && headerSize != 124)
    return std::nullopt;
  if (size < kFileHeaderSize + headerSize) return std::nullopt;
  const uint8_t* h = b + kFileHeaderSize;

  Layout l;
  int64_t width = 0, height = 0;
  uint32_t planes = 0, clrUsed = 0;
  uint64_t entrySize = 4;
  if (headerSize == kCoreHeaderSize) {
    // OS/2 1.x: unsigned 16-bit sides, always bottom-up, never compressed,
    // a full palette of 3-byte entries.
    width = le16(h + 4);
    height = le16(h + 6);
    planes = le16(h + 8);
    l.bitCount = le16(h + 10);
    entrySize = 3;
    if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24) return std::nullopt;
  } else {
    width = static_cast<int32_t>(le32(h + 4));
    height = static_cast<int32_t>(le32(h + 8));
    planes = le16(h + 12);
    l.bitCount = le16(h + 14);
    l.compression = le32(h + 16);
    clrUsed = le32(h + 32);
    if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 16 && l.bitCount != 24 &&
        l.bitCount != 32)
      return std::nullopt;
  }
  // 64-bit arithmetic: -INT32_MIN and width x height cannot overflow.
  l.topDown = height < 0;
  if (l.topDown) height = -height;
  if (width <= 0 || height == 0 || width > kBmpMaxSide || height > kBmpMaxSide ||
      width * height > kBmpMaxPixels)
    return std::nullopt;
  if (planes != 1) return std::nullopt;
  l.width = static_cast<int32_t>(width);
  l.height = static_cast<int32_t>(height);

  switch (l.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
    case kBiRle4:
      // Compressed rows run bottom-up only.
      if (l.bitCount != (l.compression == kBiRle8 ? 8 : 4) || l.topDown) return std::nullopt;
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (l.bitCount != 16 && l.bitCount != 32) return std::nullopt;
      l.bitfields = true;
      break;
    default:  // JPEG, PNG and anything unknown
      return std::nullopt;
  }

  uint64_t paletteStart = kFileHeaderSize + headerSize;
  if (l.bitfields) {
    // The masks follow a 40-byte header (with the alpha mask in the alpha
    // variant); the longer headers hold them in their own fields.
    const uint8_t* m = h + kInfoHeaderSize;
    if (headerSize == kInfoHeaderSize) {
      const uint64_t maskBytes = l.compression == kBiAlphaBitfields ? 16 : 12;
      if (size < paletteStart + maskBytes) return std::nullopt;
      paletteStart += maskBytes;
    }
    const std::optional<Channel> r = channelOf(le32(m), l.bitCount);
    const std::optional<Channel> g = channelOf(le32(m + 4), l.bitCount);
    const std::optional<Channel> bl = channelOf(le32(m + 8), l.bitCount);
    if (!r || !g || !bl || (r->mask & g->mask) || (r->mask & bl->mask) || (g->mask & bl->mask))
      return std::nullopt;
    l.red = *r;
    l.green = *g;
    l.blue = *bl;
  }

  // Bit counts up to 8 index a palette (all 2^bits entries unless the
  // header names fewer); the others may carry an optional one, skipped.
  uint64_t entries = clrUsed;
  if (l.bitCount <= 8) {
    const uint64_t full = uint64_t{1} << l.bitCount;
    if (entries > full) return std::nullopt;
    if (entries == 0) entries = full;
  }
  const uint64_t paletteEnd = paletteStart + entries * entrySize;
  if (offBits >= paletteStart && offBits < size) {
    l.dataOffset = offBits;
    if (offBits < paletteEnd) entries = (offBits - paletteStart) / entrySize;
  } else {
    l.dataOffset = paletteEnd;
  }
  if (l.bitCount <= 8) {
    if (paletteStart + entries * entrySize > size) return std::nullopt;
    l.palette.resize(static_cast<size_t>(entries));
    for (size_t i = 0; i < l.palette.size(); ++i) {
      const uint8_t* e = b + paletteStart + i * entrySize;
      l.palette[i] = static_cast<uint32_t>(e[0]) | (static_cast<uint32_t>(e[1]) << 8) |
                     (static_cast<uint32_t>(e[2]) << 16);
    }
  }

  if (l.compression == kBiRle8 || l.compression == kBiRle4) {
    if (l.dataOffset >= size) return std::nullopt;
  } else {
    const uint64_t bitsPerRow = static_cast<uint64_t>(l.width) * static_cast<uint64_t>(l.bitCount);
    const uint64_t rowBytes = (bitsPerRow + 31) / 32 * 4;
    const uint64_t needed = rowBytes * static_cast<uint64_t>(l.height - 1) + (bitsPerRow + 7) / 8;
    if (l.dataOffset > size || size - l.dataOffset < needed) return std::nullopt;
  }
  return l;
}

int outputBytesPerPixel(const Layout& l) {
  if (l.bitCount <= 8) return 1;
  if (l.bitCount == 16 && !l.bitfields) return 2;
  return 4;
}

void putBgrx(uint8_t* dst, uint8_t blue, uint8_t green, uint8_t red) {
  dst[0] = blue;
  dst[1] = green;
  dst[2] = red;
  dst[3] = 0;
}

void decodeRows(const Layout& l, const uint8_t* data, Image& image) {
  const uint64_t rowBytes = (static_cast<uint64_t>(l.width) * l.bitCount + 31) / 32 * 4;
  const size_t w = static_cast<size_t>(l.width);
  for (int32_t r = 0; r < l.height; ++r) {
    const uint8_t* src = data + r * rowBytes;
    uint8_t* dst = image.row(l.topDown ? r : l.height - 1 - r);
    switch (l.bitCount) {
      case 1:
        for (size_t x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (size_t x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case 8:
        std::memcpy(dst, src, w);
        break;
      case 16:
        for (size_t x = 0; x < w; ++x) {
          const uint16_t p = le16(src + 2 * x);
          if (l.bitfields) {
            putBgrx(dst + 4 * x, l.blue(p), l.green(p), l.red(p));
          } else {
            dst[2 * x] = static_cast<uint8_t>(p);
            dst[2 * x + 1] = static_cast<uint8_t>((p >> 8) & 0x7F);
          }
        }
        break;
      case 24:
        for (size_t x = 0; x < w; ++x) putBgrx(dst + 4 * x, src[3 * x], src[3 * x + 1], src[3 * x + 2]);
        break;
      case 32:
        for (size_t x = 0; x < w; ++x) {
          if (l.bitfields) {
            const uint32_t p = le32(src + 4 * x);
            putBgrx(dst + 4 * x, l.blue(p), l.green(p), l.red(p));
          } else {
            putBgrx(dst + 4 * x, src[4 * x], src[4 * x + 1], src[4 * x + 2]);
          }
        }
        break;
    }
  }
}

// RLE8 and RLE4: pairs (count, value) repeat a value (RLE4: two alternating
// nibbles); count 0 escapes: 0 ends a row, 1 ends the bitmap, 2 moves right
// and up by the next two bytes, 3..255 start that many literal pixels padded
// to a 16-bit boundary. Rows count from the bottom. Nothing is written
// outside the image: a run is cut at the row's end, and once a move or row
// end leaves the image nothing more can be written, so decoding stops.
void decodeRle(const Layout& l, const uint8_t* s, const size_t size, Image& image) {
  const bool four = l.compression == kBiRle4;
  const int64_t width = l.width;
  int64_t x = 0, y = 0;
  size_t i = 0;
  while (i + 1 < size && y < l.height) {
    const uint8_t count = s[i], value = s[i + 1];
    i += 2;
    uint8_t* row = image.row(static_cast<int32_t>(l.height - 1 - y));
    if (count > 0) {
      const int64_t n = std::min<int64_t>(count, std::max<int64_t>(width - x, 0));
      for (int64_t k = 0; k < n; ++k) row[x + k] = four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value;
      x += count;
      continue;
    }
    switch (value) {
      case 0:
        x = 0;
        ++y;
        break;
      case 1:
        return;
      case 2:
        if (i + 1 >= size) return;
        x += s[i];
        y += s[i + 1];
        i += 2;
        break;
      default: {
        const size_t literalBytes = four ? (value + 1) / 2 : value;
        const size_t present = std::min(literalBytes, size - i);
        const int64_t n = std::min<int64_t>(value, std::max<int64_t>(width - x, 0));
        for (int64_t k = 0; k < n; ++k) {
          const size_t at = four ? static_cast<size_t>(k / 2) : static_cast<size_t>(k);
          if (at >= present) break;
          const uint8_t byte = s[i + at];
          row[x + k] = four ? ((k & 1) ? (byte & 0x0F) : (byte >> 4)) : byte;
        }
        x += value;
        i += literalBytes + (literalBytes & 1);
        break;
      }
    }
  }
}

}  // namespace

std::optional<Image> readBmp(std::string_view bytes) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  std::optional<Layout> l = parseHeaders(b, bytes.size());
  if (!l) return std::nullopt;

  Image image;
  image.width = l->width;
  image.height = l->height;
  image.bytesPerPixel = outputBytesPerPixel(*l);
  image.stride = static_cast<size_t>(l->width) * static_cast<size_t>(image.bytesPerPixel);
  image.pixels.assign(image.stride * static_cast<size_t>(l->height), 0);
  const uint8_t* data = b + l->dataOffset;
  if (l->compression == kBiRle8 || l->compression == kBiRle4)
    decodeRle(*l, data, static_cast<size_t>(bytes.size() - l->dataOffset), image);
  else
    decodeRows(*l, data, image);

  if (image.bytesPerPixel == 1) {
    // Indices past the palette read as black: the palette grows to hold them.
    const uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    image.palette = std::move(l->palette);
    if (image.palette.size() <= highest) image.palette.resize(size_t{highest} + 1, 0);
  }
  return image;
}

namespace {

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// The pixel at `x` of `row` as blue, green, red bytes.
void bgrAt(const Image& image, const uint8_t* row, size_t x, uint8_t out[3]) {
  switch (image.bytesPerPixel) {
    case 1: {
      const uint8_t index = row[x];
      const uint32_t c = index < image.palette.size() ? image.palette[index] : 0;
      out[0] = static_cast<uint8_t>(c);
      out[1] = static_cast<uint8_t>(c >> 8);
      out[2] = static_cast<uint8_t>(c >> 16);
      break;
    }
    case 2: {
      const uint16_t p = le16(row + 2 * x);
      out[0] = scaleTo8(p & 0x1F, 31);
      out[1] = scaleTo8((p >> 5) & 0x1F, 31);
      out[2] = scaleTo8((p >> 10) & 0x1F, 31);
      break;
    }
    default:  // 3 and 4: blue, green, red first
      std::memcpy(out, row + x * static_cast<size_t>(image.bytesPerPixel), 3);
      break;
  }
}

}  // namespace

std::string writeBmp(const Image& image) {
  if (image.empty() || image.bytesPerPixel < 1 || image.bytesPerPixel > 4) return {};
  const uint64_t width = static_cast<uint64_t>(image.width), height = static_cast<uint64_t>(image.height);
  const uint64_t rowUsed = width * static_cast<uint64_t>(image.bytesPerPixel);
  // Rows (height - 1) strides apart, the last one whole; divided, not
  // multiplied, so that no stride can make the check overflow.
  if (image.stride < rowUsed || image.pixels.size() < rowUsed ||
      (image.pixels.size() - rowUsed) / image.stride < height - 1)
    return {};
  const uint64_t headersSize = kFileHeaderSize + kInfoHeaderSize;
  const uint64_t rowBytes = (width * 3 + 3) / 4 * 4;
  const uint64_t fileSize = headersSize + rowBytes * height;
  if (fileSize > UINT32_MAX) return {};

  // 96 dots per inch, in pixels per metre.
  constexpr uint32_t kPixelsPerMetre = 3780;
  std::string out;
  out.reserve(static_cast<size_t>(fileSize));
  out += "BM";
  put32(out, static_cast<uint32_t>(fileSize));
  put32(out, 0);  // reserved
  put32(out, static_cast<uint32_t>(headersSize));
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<uint32_t>(image.width));
  put32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up
  put16(out, 1);                                    // planes
  put16(out, 24);
  put32(out, kBiRgb);
  put32(out, static_cast<uint32_t>(rowBytes * height));
  put32(out, kPixelsPerMetre);
  put32(out, kPixelsPerMetre);
  put32(out, 0);  // colours used: no palette
  put32(out, 0);  // colours important: all

  out.resize(static_cast<size_t>(fileSize), '\0');
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data()) + headersSize;
  for (int32_t y = image.height - 1; y >= 0; --y, dst += rowBytes) {
    const uint8_t* src = image.row(y);
    for (size_t x = 0; x < width; ++x) bgrAt(image, src, x, dst + 3 * x);
  }
  return out;
}

}  // namespace kova::automation
