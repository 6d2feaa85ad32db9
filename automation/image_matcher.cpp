#include "automation/image_matcher.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kova::automation {

namespace {

template <class P>
P load(const uint8_t* p) {
  P v;
  std::memcpy(&v, p, sizeof(P));
  return v;
}

// A run of opaque template pixels in one row; its masked values start at
// `first` in PreparedTemplate::values.
struct Run {
  int32_t y = 0, x = 0, length = 0;
  size_t first = 0;
};

// The template as the scan needs it: the opaque pixels as runs with their
// masked values, and two anchor pixels in one row that the scan looks for
// before comparing a whole position. The anchors have different colours
// when the template has two in one row, which keeps flat screen regions
// (one colour everywhere) from making every position a candidate.
template <class P>
struct PreparedTemplate {
  int32_t width = 0, height = 0;
  P keep = 0;  // bits compared
  std::vector<P> values;
  std::vector<Run> runs;
  bool anyOpaque = false;
  int32_t anchorRow = 0, anchorX = 0, secondX = 0;
  P anchor = 0, second = 0;
};

template <class P>
PreparedTemplate<P> prepare(const Image& pattern, TransparentCorner corner, P keep, P colourBits) {
  PreparedTemplate<P> t;
  t.width = pattern.width;
  t.height = pattern.height;
  t.keep = keep;
  const auto raw = [&](int32_t x, int32_t y) {
    return static_cast<P>(load<P>(pattern.row(y) + size_t(x) * sizeof(P)) & colourBits);
  };
  bool transparent = corner != TransparentCorner::kNone;
  P clear = 0;
  if (transparent) {
    const bool right = corner == TransparentCorner::kTopRight || corner == TransparentCorner::kBottomRight;
    const bool bottom = corner == TransparentCorner::kBottomLeft || corner == TransparentCorner::kBottomRight;
    clear = raw(right ? t.width - 1 : 0, bottom ? t.height - 1 : 0);
  }
  t.values.reserve(size_t(t.width) * size_t(t.height));
  bool anchored = false, paired = false;
  for (int32_t y = 0; y < t.height; ++y) {
    bool rowHasFirst = false;
    P rowFirst = 0;
    int32_t rowFirstX = 0;
    for (int32_t x = 0; x < t.width;) {
      if (transparent && raw(x, y) == clear) {
        ++x;
        continue;
      }
      Run run{y, x, 0, t.values.size()};
      for (; x < t.width && !(transparent && raw(x, y) == clear); ++x) {
        const P v = static_cast<P>(raw(x, y) & keep);
        t.values.push_back(v);
        ++run.length;
        if (!rowHasFirst) {
          rowHasFirst = true;
          rowFirst = v;
          rowFirstX = x;
          if (!anchored) {
            anchored = true;
            t.anchorRow = y, t.anchorX = t.secondX = x, t.anchor = t.second = v;
          }
        } else if (!paired && v != rowFirst) {
          paired = true;
          t.anchorRow = y, t.anchorX = rowFirstX, t.anchor = rowFirst;
          t.secondX = x, t.second = v;
        }
      }
      t.runs.push_back(run);
    }
  }
  t.anyOpaque = anchored;
  return t;
}

// Compares every opaque template pixel with the area at (x, y). Runs are
// compared in blocks without an exit per pixel, which the compiler turns
// into vector code.
template <class P>
bool matchesAt(const Image& area, const PreparedTemplate<P>& t, int32_t x, int32_t y) {
  constexpr int32_t kBlock = 16;
  for (const Run& run : t.runs) {
    const uint8_t* row = area.row(y + run.y) + size_t(x + run.x) * sizeof(P);
    const P* want = t.values.data() + run.first;
    int32_t i = 0;
    for (; i + kBlock <= run.length; i += kBlock) {
      P diff = 0;
      for (int32_t k = 0; k < kBlock; ++k) diff |= static_cast<P>(load<P>(row + size_t(i + k) * sizeof(P)) ^ want[i + k]);
      if (diff & t.keep) return false;
    }
    for (; i < run.length; ++i)
      if ((load<P>(row + size_t(i) * sizeof(P)) ^ want[i]) & t.keep) return false;
  }
  return true;
}

// The first x in [x, last] where both anchors match in `row` (the area row
// of the anchor row), or last + 1.
template <class P>
int32_t nextCandidate(const uint8_t* row, const PreparedTemplate<P>& t, int32_t x, int32_t last) {
  if (!t.anyOpaque) return x;
  const uint8_t* a = row + size_t(t.anchorX) * sizeof(P);
  const uint8_t* b = row + size_t(t.secondX) * sizeof(P);
#if defined(__SSE2__)
  constexpr int32_t kLanes = 16 / sizeof(P);
  const auto splat = [](P v) {
    if constexpr (sizeof(P) == 1) return _mm_set1_epi8(static_cast<char>(v));
    if constexpr (sizeof(P) == 2) return _mm_set1_epi16(static_cast<short>(v));
    if constexpr (sizeof(P) == 4) return _mm_set1_epi32(static_cast<int>(v));
  };
  const auto equal = [](__m128i l, __m128i r) {
    if constexpr (sizeof(P) == 1) return _mm_cmpeq_epi8(l, r);
    if constexpr (sizeof(P) == 2) return _mm_cmpeq_epi16(l, r);
    if constexpr (sizeof(P) == 4) return _mm_cmpeq_epi32(l, r);
  };
  const __m128i keep = splat(t.keep), wantA = splat(t.anchor), wantB = splat(t.second);
  // Two blocks per step: the loads of the second overlap the first's compare.
  for (; x + 2 * kLanes - 1 <= last; x += 2 * kLanes) {
    const uint8_t* pa = a + size_t(x) * sizeof(P);
    const uint8_t* pb = b + size_t(x) * sizeof(P);
    const __m128i a0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa)), keep);
    const __m128i a1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 16)), keep);
    const __m128i b0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)), keep);
    const __m128i b1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16)), keep);
    const __m128i m0 = _mm_and_si128(equal(a0, wantA), equal(b0, wantB));
    const __m128i m1 = _mm_and_si128(equal(a1, wantA), equal(b1, wantB));
    const uint32_t bits = uint32_t(_mm_movemask_epi8(m0)) | (uint32_t(_mm_movemask_epi8(m1)) << 16);
    if (bits != 0) return x + static_cast<int32_t>(__builtin_ctz(bits) / sizeof(P));
  }
#endif
  for (; x <= last; ++x) {
    if (static_cast<P>(load<P>(a + size_t(x) * sizeof(P)) & t.keep) == t.anchor &&
        static_cast<P>(load<P>(b + size_t(x) * sizeof(P)) & t.keep) == t.second)
      return x;
  }
  return last + 1;
}

template <class P>
MatchOutcome scan(const Image& area, const PreparedTemplate<P>& t, size_t stopAt, std::vector<ImageHit>& hits) {
  const int32_t lastX = area.width - t.width;
  const int32_t lastY = area.height - t.height;
  for (int32_t y = 0; y <= lastY; ++y) {
    const uint8_t* anchorRow = area.row(y + t.anchorRow);
    for (int32_t x = nextCandidate(anchorRow, t, 0, lastX); x <= lastX; x = nextCandidate(anchorRow, t, x, lastX)) {
      if (!matchesAt(area, t, x, y)) {
        ++x;
        continue;
      }
      if (hits.size() == kMaxImageHits) return MatchOutcome::kTooManyHits;
      hits.push_back({x, y});
      if (hits.size() == stopAt) return MatchOutcome::kDone;
      x += t.width;
    }
  }
  return MatchOutcome::kDone;
}

// The ignored bits of a colour reference in the 4-byte pixel form.
uint32_t ignoredPixelBits(uint32_t colorRef) { return bgrxFromColorRef(colorRef & 0xFFFFFF); }

}  // namespace

MatchOutcome findTemplate(const Image& area, const Image& pattern, const MatchRequest& request,
                          std::vector<ImageHit>& hits) {
  hits.clear();
  if (area.empty() || pattern.empty() || pattern.width > area.width || pattern.height > area.height ||
      area.bytesPerPixel != pattern.bytesPerPixel)
    return MatchOutcome::kDone;
  const size_t stopAt = request.stopAt;
  switch (area.bytesPerPixel) {
    case 1:
      return scan(area, prepare<uint8_t>(pattern, request.transparent, 0xFF, 0xFF), stopAt, hits);
    case 2:
      return scan(area, prepare<uint16_t>(pattern, request.transparent, 0x7FFF, 0x7FFF), stopAt, hits);
    case 3: {
      // Three-byte pixels are searched in the four-byte form: the same
      // comparisons, with whole-pixel loads.
      const Image area32 = toBgrx32(area);
      return findTemplate(area32, toBgrx32(pattern), request, hits);
    }
    default: {
      const uint32_t keep = 0xFFFFFF & ~ignoredPixelBits(request.ignoredBits);
      return scan(area, prepare<uint32_t>(pattern, request.transparent, keep, 0xFFFFFF), stopAt, hits);
    }
  }
}

}  // namespace kova::automation
