#pragma once
// JPEG files through libjpeg (libjpeg-turbo): screenshots written out, and
// JPEG bytes read back into an image. Portable: no <windows.h>; the bytes
// come from and go to the file functions of the caller.
//
// libjpeg reports every error by calling a handler that must not return;
// these functions catch it, so bad input or a failing allocation inside the
// library ends in nullopt, never in an exit of the program.
//
// Unit-tested in tests/unit/jpeg_file_test.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/image.h"

namespace kova::automation {

// Largest side a JPEG file can describe (libjpeg's JPEG_MAX_DIMENSION).
inline constexpr int32_t kJpegMaxSide = 65500;
// Largest image decodeJpeg produces: 2^28 pixels (1 GB in the 4-byte form).
// A file that claims more is refused before its pixels are allocated.
inline constexpr int64_t kJpegMaxDecodePixels = int64_t{1} << 28;

// The bytes of a baseline JFIF file of `image`, in any of its pixel forms,
// as 8-bit YCbCr. `quality` (1 worst .. 100 best) is clamped to that range;
// below 90 the colour planes have half the resolution each way (4:2:0),
// from 90 on full resolution (4:4:4), which keeps thin coloured lines of
// screen contents sharp. A palette index past the palette is written black
// (as writeBmp does).
//
// nullopt when the image cannot be written: no pixels (a side 0 or less), a
// side over kJpegMaxSide, an unknown pixel form, a stride shorter than a
// row, a pixel buffer shorter than its rows, or libjpeg failing (out of
// memory).
std::optional<std::string> encodeJpeg(const Image& image, int quality);

// The image held by the bytes of a JPEG file (baseline, extended,
// progressive or arithmetic-coded; greyscale or colour), in the 4-byte form
// (bytes per pixel 4, packed rows, the fourth byte 0).
//
// nullopt when `bytes` are not a JPEG file libjpeg reads whole: a broken
// header, an image of more than kJpegMaxDecodePixels pixels, CMYK or YCCK
// colour, and data that libjpeg finds corrupt or cut short (which it would
// otherwise fill in with grey and only warn about). Damage that still
// decodes to valid codes cannot be detected: the result then shows it.
std::optional<Image> decodeJpeg(std::string_view bytes);

}  // namespace kova::automation
