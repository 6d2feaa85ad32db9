#pragma once
// Finding a template bitmap in a larger one: the search behind CHKIMG.
// Portable and allocation-light: a polling loop calls it many times a
// second over a whole screen, so its cost is about one read of the area.
//
// Order and overlap: rows from the top, within a row from the left; a hit
// at x resumes the scan at x + template width in the same row, so hits in
// one row never overlap (hits in different rows may).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "automation/image.h"

namespace kova::automation {

struct ImageHit {
  int32_t x = 0, y = 0;
  bool operator==(const ImageHit&) const = default;
};

// Which corner's colour of the template matches anything (modes 1..4 of
// CHKIMG); kNone compares every pixel.
enum class TransparentCorner { kNone = 0, kTopLeft = 1, kTopRight = 2, kBottomLeft = 3, kBottomRight = 4 };

// More hits than this are an error of the search, not a longer list.
inline constexpr size_t kMaxImageHits = 4096;

struct MatchRequest {
  TransparentCorner transparent = TransparentCorner::kNone;
  // Bits of each pixel that do not take part in the comparison, as a
  // Windows colour reference (red in bits 0..7). Only 3- and 4-byte images
  // are masked; palette indexes and 5-5-5 pixels compare whole.
  uint32_t ignoredBits = 0;
  // Stop at this many hits; 0 collects every hit.
  size_t stopAt = 1;
};

enum class MatchOutcome { kDone, kTooManyHits };

// Searches `area` for `pattern`; both must have the same bytes per pixel
// (and, for 1-byte images, index the same palette). Appends the top-left
// corners of the hits to `hits` (cleared first). kTooManyHits when a hit
// beyond kMaxImageHits was found (`hits` then holds the first
// kMaxImageHits). A template larger than the area, or an empty one, finds
// nothing. Transparent template pixels are recognised by their colour
// before masking.
MatchOutcome findTemplate(const Image& area, const Image& pattern, const MatchRequest& request,
                          std::vector<ImageHit>& hits);

}  // namespace kova::automation
