#include "automation/jpeg_file.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace kova::automation {
namespace {

// libjpeg's error manager with the place to jump back to. libjpeg calls
// error_exit on every error and requires that it not return; the default
// one ends the process. Ours jumps back into the function that started the
// work (compress or decompress below), which then reports failure; the
// caller destroys the libjpeg object, as libjpeg's own documentation asks.
//
// A jump may skip only frames without destructors: libjpeg's own C frames
// and the two functions holding setjmp, whose locals are all trivial. Every
// object with a destructor lives in the caller's frame.
struct ErrorTrap {
  jpeg_error_mgr pub;  // first: libjpeg sees &pub as cinfo->err
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

// Warnings (level -1) are libjpeg's word for damaged data it works around:
// a cut-off file or a bad code is filled in with grey and the decode
// "succeeds". Those end the work as errors do. Only warnings about
// metadata, which leave the pixels alone, are let through. Trace messages
// (level 0 and up) are dropped: nothing is printed to stderr.
void onMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JFIF_MAJOR:      // a newer JFIF revision number
    case JWRN_EXTRANEOUS_DATA:  // padding between markers, common in camera files
#ifdef LIBJPEG_TURBO_VERSION
    case JWRN_BOGUS_ICC:  // a broken colour profile, which is not read
#endif
      return;
    default:
      jumpBack(cinfo);
  }
}

void printNothing(j_common_ptr) {}

void installTrap(ErrorTrap& trap, jpeg_error_mgr*& err) {
  err = jpeg_std_error(&trap.pub);
  trap.pub.error_exit = jumpBack;
  trap.pub.emit_message = onMessage;
  trap.pub.output_message = printNothing;
}

// --- Encoding ----------------------------------------------------------------

// A destination that collects the file in one malloc'ed buffer, doubled as
// it fills. (jpeg_mem_dest cannot be used: after an error its caller's
// buffer pointer may name memory it already freed, and the live buffer is
// out of reach.) The buffer belongs to Compression and is freed there on
// every path.
struct MemoryDestination {
  jpeg_destination_mgr pub;  // first: libjpeg sees &pub as cinfo->dest
  unsigned char* buffer = nullptr;
  size_t capacity = 0;
  size_t size = 0;  // set when the file is complete
};

constexpr size_t kFirstBufferBytes = size_t{64} * 1024;

MemoryDestination& destinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<MemoryDestination*>(cinfo->dest); }

void initDestination(j_compress_ptr cinfo) {
  MemoryDestination& dest = destinationOf(cinfo);
  if (dest.buffer == nullptr) {
    dest.buffer = static_cast<unsigned char*>(std::malloc(kFirstBufferBytes));
    if (dest.buffer == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest.capacity = kFirstBufferBytes;
  }
  dest.pub.next_output_byte = dest.buffer;
  dest.pub.free_in_buffer = dest.capacity;
}

// Called when the buffer is full (libjpeg's contract: all of it is output).
boolean growDestination(j_compress_ptr cinfo) {
  MemoryDestination& dest = destinationOf(cinfo);
  if (dest.capacity > std::numeric_limits<size_t>::max() / 2) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  size_t grown = dest.capacity * 2;
  auto* bigger = static_cast<unsigned char*>(std::realloc(dest.buffer, grown));
  // On failure the old buffer stays owned by `dest` and is freed with it.
  if (bigger == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest.buffer = bigger;
  dest.pub.next_output_byte = bigger + dest.capacity;
  dest.pub.free_in_buffer = grown - dest.capacity;
  dest.capacity = grown;
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  MemoryDestination& dest = destinationOf(cinfo);
  dest.size = dest.capacity - dest.pub.free_in_buffer;
}

struct Compression {
  ErrorTrap trap{};
  jpeg_compress_struct info{};
  MemoryDestination dest{};
  bool created = false;
  Compression() = default;
  Compression(const Compression&) = delete;
  Compression& operator=(const Compression&) = delete;
  ~Compression() {
    // Also right after an error: destroying is how libjpeg frees what a
    // failed run holds, whatever state it stopped in.
    if (created) jpeg_destroy_compress(&info);
    std::free(dest.buffer);
  }
};

// Whether writing `image` reads only bytes of its pixel buffer.
bool readable(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (image.bytesPerPixel < 1 || image.bytesPerPixel > 4) return false;
  size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.bytesPerPixel);
  if (image.stride < rowBytes) return false;
  size_t rowsBefore = static_cast<size_t>(image.height) - 1;
  if (rowsBefore > 0 && image.stride > (std::numeric_limits<size_t>::max() - rowBytes) / rowsBefore) return false;
  return image.pixels.size() >= image.stride * rowsBefore + rowBytes;
}

// Row `y` of `image` as R, G, B bytes (width x 3 of them at `out`).
void rowToRgb(const Image& image, int32_t y, uint8_t* out) {
  const uint8_t* p = image.row(y);
  const int32_t w = image.width;
  switch (image.bytesPerPixel) {
    case 1:
      for (int32_t x = 0; x < w; ++x, out += 3) {
        uint8_t index = p[x];
        uint32_t c = index < image.palette.size() ? image.palette[index] : 0;
        out[0] = static_cast<uint8_t>(c >> 16);
        out[1] = static_cast<uint8_t>(c >> 8);
        out[2] = static_cast<uint8_t>(c);
      }
      break;
    case 2:
      for (int32_t x = 0; x < w; ++x, p += 2, out += 3) {
        unsigned v = p[0] | (p[1] << 8);
        // 5 bits to 8 by repeating the top bits: 0 stays 0, 31 becomes 255.
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
        out[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
        out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
      }
      break;
    default: {  // 3 and 4: blue, green, red first
      const int step = image.bytesPerPixel;
      for (int32_t x = 0; x < w; ++x, p += step, out += 3) {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
      }
      break;
    }
  }
}

// Compresses `image` (checked by readable, sides within kJpegMaxSide) with
// `rgbRow` as room for one converted row. False when libjpeg failed.
bool compress(Compression& c, const Image& image, int quality, uint8_t* rgbRow) {
  if (setjmp(c.trap.jump) != 0) return false;
  installTrap(c.trap, c.info.err);
  c.created = true;
  jpeg_create_compress(&c.info);

  c.dest.pub.init_destination = initDestination;
  c.dest.pub.empty_output_buffer = growDestination;
  c.dest.pub.term_destination = termDestination;
  c.info.dest = &c.dest.pub;

  c.info.image_width = static_cast<JDIMENSION>(image.width);
  c.info.image_height = static_cast<JDIMENSION>(image.height);
  c.info.input_components = 3;
  c.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, quality, TRUE);
  if (quality >= 90) {
    // Full-resolution colour: the defaults halve it both ways (4:2:0).
    c.info.comp_info[0].h_samp_factor = 1;
    c.info.comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(&c.info, TRUE);
  JSAMPROW rows[1] = {rgbRow};
  for (int32_t y = 0; y < image.height; ++y) {
    rowToRgb(image, y, rgbRow);
    jpeg_write_scanlines(&c.info, rows, 1);
  }
  jpeg_finish_compress(&c.info);
  return true;
}

// --- Decoding ----------------------------------------------------------------

struct Decompression {
  ErrorTrap trap{};
  jpeg_decompress_struct info{};
  bool created = false;
  std::vector<uint8_t> sampleRow;  // one decoded row, 1 or 3 bytes a pixel
  Image image;
  Decompression() = default;
  Decompression(const Decompression&) = delete;
  Decompression& operator=(const Decompression&) = delete;
  ~Decompression() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// Decodes `bytes` into d.image. False when libjpeg failed or the file is not
// one decodeJpeg accepts. May throw std::bad_alloc, but only between libjpeg
// calls, never through libjpeg's frames.
bool decompress(Decompression& d, std::string_view bytes) {
  if (setjmp(d.trap.jump) != 0) return false;
  installTrap(d.trap, d.info.err);
  d.created = true;
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;

  // Greyscale is read as is and widened below; colour comes as RGB. CMYK
  // and YCCK have no RGB conversion in libjpeg.
  switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      d.info.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      d.info.out_color_space = JCS_RGB;
      break;
    default:
      return false;
  }
  const uint64_t width = d.info.image_width, height = d.info.image_height;
  if (width == 0 || height == 0 || width > kJpegMaxSide || height > kJpegMaxSide) return false;
  if (width * height > static_cast<uint64_t>(kJpegMaxDecodePixels)) return false;

  // A progressive file is read whole here, so a cut-off one fails before
  // the result's pixels are allocated.
  jpeg_start_decompress(&d.info);
  const int components = d.info.output_components;
  if (d.info.output_width != width || d.info.output_height != height || (components != 1 && components != 3)) {
    return false;
  }
  d.sampleRow.resize(static_cast<size_t>(width) * static_cast<size_t>(components));
  d.image.width = static_cast<int32_t>(width);
  d.image.height = static_cast<int32_t>(height);
  d.image.bytesPerPixel = 4;
  d.image.stride = static_cast<size_t>(width) * 4;
  // The pixels grow with the rows decoded (capacity at most doubling, never
  // past the whole), so a file that claims a large image but ends early
  // fails before the whole of it is allocated.
  const size_t total = d.image.stride * static_cast<size_t>(height);
  JSAMPROW rows[1] = {d.sampleRow.data()};
  while (d.info.output_scanline < d.info.output_height) {
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1) return false;
    size_t start = d.image.pixels.size();
    size_t needed = start + d.image.stride;
    if (d.image.pixels.capacity() < needed) {
      d.image.pixels.reserve(std::min(total, std::max(needed, 2 * d.image.pixels.capacity())));
    }
    d.image.pixels.resize(needed);
    uint8_t* out = d.image.pixels.data() + start;
    const uint8_t* in = d.sampleRow.data();
    for (uint64_t x = 0; x < width; ++x, out += 4, in += components) {
      // Blue, green, red, 0.
      out[0] = in[components == 3 ? 2 : 0];
      out[1] = in[components == 3 ? 1 : 0];
      out[2] = in[0];
      out[3] = 0;
    }
  }
  // Reads up to the end marker: a file cut off after its last row fails
  // here.
  jpeg_finish_decompress(&d.info);
  return true;
}

}  // namespace

std::optional<std::string> encodeJpeg(const Image& image, int quality) {
  if (!readable(image) || image.width > kJpegMaxSide || image.height > kJpegMaxSide) return std::nullopt;
  quality = std::clamp(quality, 1, 100);
  try {
    std::vector<uint8_t> rgbRow(static_cast<size_t>(image.width) * 3);
    Compression c;
    if (!compress(c, image, quality, rgbRow.data())) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(c.dest.buffer), c.dest.size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Image> decodeJpeg(std::string_view bytes) {
  // jpeg_mem_src takes an unsigned long: 32 bits on Windows.
  if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned long>::max()) return std::nullopt;
  try {
    Decompression d;
    if (!decompress(d, bytes)) return std::nullopt;
    return std::move(d.image);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace kova::automation
