/*
 * Caches decoded template bitmaps for one run, keyed by file name compared in upper case. A cached
 * bitmap is reused only when the file's write stamp, the mode, the mask and the display byte depth
 * all match the request. Otherwise the file is read again, decoded, converted to the form used for
 * matching, and replaces the entry for that name. One mutex guards the entries and the load count.
 * templateCache obtains the run's single cache, made on first use.
 */
#include "automation/template_cache.h"

#include "automation/bmp_file.h"

namespace kova::automation {

namespace {

bool sameName(const u16& a, const u16& b) { return a.size() == b.size() && upperFull(a) == upperFull(b); }

std::unique_ptr<RunContext::RunState> makeCache() { return std::make_unique<TemplateCache>(); }

}  // namespace

// Mode -1 always gives the fixed palette. Otherwise the display depth picks the form: 4 bytes
// gives BGRX 32-bit, and 2 bytes with a 16-bit file gives RGB555. A 24-bit file on a 2-byte
// display falls through to BGR24.
Image commonForm(const Image& decoded, int mode, int displayBytes) {
  if (mode == -1) return toFixedPalette(decoded);
  if (displayBytes == 4) return toBgrx32(decoded);
  if (displayBytes == 2 && decoded.bytesPerPixel == 2) return toRgb555(decoded);
  return toBgr24(decoded);
}

TemplateLoad TemplateCache::get(TemplateFiles& files, const u16& path, int mode, uint32_t mask, int displayBytes,
                                std::shared_ptr<const Image>& out) {
  if (!files.exists(path)) return TemplateLoad::kNotFound;
  // A missing stamp becomes 0, and 0 never matches, so such a file is decoded again on every call.
  const uint64_t stamp = files.writeStamp(path).value_or(0);
  std::lock_guard<std::mutex> guard(lock_);
  TsvChkImg* slot = nullptr;
  for (TsvChkImg& e : entries_) {
    if (!sameName(e.name, path)) continue;
    if (e.stamp == stamp && e.mode == mode && e.mask == mask && e.displayBytes == displayBytes && stamp != 0) {
      out = e.bitmap;
      return TemplateLoad::kReady;
    }
    // The first entry with this name is overwritten below, so each name has at most one entry.
    slot = &e;
    break;
  }
  // A file too large for any template is refused before it is read.
  const std::optional<uint64_t> size = files.size(path);
  if (size && *size > kMaxTemplateFileBytes) return TemplateLoad::kNotBitmap;
  const std::optional<std::string> bytes = files.read(path);
  if (!bytes) return TemplateLoad::kNotBitmap;
  std::optional<Image> decoded = readBmp(*bytes);
  if (!decoded) return TemplateLoad::kNotBitmap;
  // Counts only successful decodes, not cache hits.
  ++loads_;
  auto bitmap = std::make_shared<const Image>(commonForm(*decoded, mode, displayBytes));
  if (!slot) slot = &entries_.emplace_back();
  *slot = TsvChkImg{path, stamp, mode, mask, displayBytes, bitmap};
  out = std::move(bitmap);
  return TemplateLoad::kReady;
}

size_t TemplateCache::loads() const {
  std::lock_guard<std::mutex> guard(lock_);
  return loads_;
}

size_t TemplateCache::entries() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

TemplateCache& templateCache(RunContext& run) { return static_cast<TemplateCache&>(run.templateCache(&makeCache)); }

}  // namespace kova::automation
