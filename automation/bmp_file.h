#pragma once
// BMP files: template bitmaps that users draw in paint programs, read for
// the screen search, and screenshots written out. Portable: no <windows.h>;
// the bytes come from and go to the file functions of the caller.
//
// Unit-tested in tests/unit/bmp_file_test.cpp and fuzzed by
// tests/fuzz/bmp_reader_fuzzer.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/image.h"

namespace kova::automation {

// Largest bitmap the reader accepts: each side at most kBmpMaxSide pixels
// and at most kBmpMaxPixels pixels in all (larger than any screen a search
// runs over). Files that claim more are refused before anything is
// allocated for their pixels.
inline constexpr int32_t kBmpMaxSide = 32768;
inline constexpr int64_t kBmpMaxPixels = int64_t{1} << 26;

// The image held by the bytes of a BMP file, or nullopt when they are not a
// bitmap this reader can read whole.
//
// Read: the file header "BM" followed by a 12-byte OS/2 core header or a
// Windows header of 40, 52, 56, 108 or 124 bytes; 1, 4, 8, 16, 24 and 32
// bits per pixel (the core header: 1, 4, 8, 24); uncompressed, RLE8 (8 bits),
// RLE4 (4 bits), and bit fields (16 and 32 bits; the alpha mask of the
// alpha variant is ignored). Rows bottom-up (positive height) or top-down
// (negative height; never compressed).
//
// Refused: a header field out of range (width <= 0, height 0, a side or the
// pixel count over the limits above, planes other than 1, another bit count
// or compression, JPEG and PNG inside a BMP), more palette entries than the
// bit count can index, bit-field masks that are empty, overlap, have a gap
// or lie outside the pixel's bits; and uncompressed pixel data not all in
// `bytes` (only the padding after the last row may be missing).
//
// The pixel data starts at the file header's offset when that lies between
// the headers' end and the end of `bytes`; otherwise right after the
// palette. A palette that the offset cuts short keeps the entries before it.
//
// The result has packed rows, top-down:
//   1, 4 and 8 bits: bytes per pixel 1, one palette index a byte; the
//     palette holds the file's entries, lengthened with black when a pixel
//     uses an index past them, so every index in the pixels is in it;
//   16 bits uncompressed: bytes per pixel 2, 5-5-5 with bit 15 cleared;
//   24 and 32 bits, and 16 bits with bit fields: bytes per pixel 4, each
//     channel scaled to 8 bits, the fourth byte 0.
// Compressed data is decoded up to its end-of-bitmap mark or the end of
// `bytes`; pixels it never sets stay index 0, and runs and moves that reach
// past a row's end or past the image are cut there.
std::optional<Image> readBmp(std::string_view bytes);

// A 24-bit uncompressed bottom-up BMP file (40-byte header, rows padded to
// 4 bytes, 96 dpi) of `image`, in any of its pixel forms. A palette index
// past the palette is written black. Empty when the image cannot be
// written: no pixels, an unknown pixel form, a stride shorter than a row, a
// pixel buffer shorter than its rows, or a file over 4 GB.
std::string writeBmp(const Image& image);

}  // namespace kova::automation
