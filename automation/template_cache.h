#pragma once
// CHKIMG's template cache: a polling loop searches for the same template
// file many times a second, and the file is read and converted once.
// An entry is reused while the file's name, write stamp, transparency
// mode, colour mask and the display's pixel form are the same; an entry
// of the same name with any of the others changed is reloaded in place;
// other names append an entry. The cache lives for the run
// (RunContext::templateCache): its end frees the bitmaps.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "automation/image.h"
#include "engine/run_context.h"
#include "util/text_file_host.h"

namespace kova::automation {

// The largest template file read at all: far beyond any bitmap that fits a
// screen search (the reader refuses more than 2^26 pixels), so that a huge
// file is refused before it is read into memory.
inline constexpr uint64_t kMaxTemplateFileBytes = uint64_t(1) << 28;

// One cache entry.
struct TsvChkImg {
  u16 name;            // the file as opened, compared without case
  uint64_t stamp = 0;  // the file's write stamp
  int mode = 0;        // CHKIMG's mode (-1 reduced colours, 0 exact, 1..4 a corner clear)
  uint32_t mask = 0;   // the colour mask
  int displayBytes = 0;
  // The template in the search's common pixel form for `displayBytes`
  // and `mode`. Shared, so that a reload in place never pulls an image
  // from under a search using it.
  std::shared_ptr<const Image> bitmap;
};

// The pixel form a template takes for a search: the reduced palette in
// mode -1; 4 bytes on a 32-bit display; 2 bytes on a 16-bit display when
// the template is 16-bit itself; 3 bytes otherwise.
Image commonForm(const Image& decoded, int mode, int displayBytes);

enum class TemplateLoad { kReady, kNotFound, kNotBitmap };

// The file system and clock a template load needs: existence, write stamp,
// size and bytes (Platform provides them).
class TemplateFiles {
 public:
  virtual ~TemplateFiles() = default;
  virtual bool exists(const u16& path) = 0;
  virtual std::optional<uint64_t> writeStamp(const u16& path) = 0;
  virtual std::optional<uint64_t> size(const u16& path) = 0;
  virtual std::optional<std::string> read(const u16& path) = 0;
};

class TemplateCache final : public RunContext::RunState {
 public:
  // The template of `path` for a search, from the cache or loaded.
  TemplateLoad get(TemplateFiles& files, const u16& path, int mode, uint32_t mask, int displayBytes,
                   std::shared_ptr<const Image>& out);
  // How many times a file was read and converted (tests count them).
  size_t loads() const;
  size_t entries() const;

 private:
  mutable std::mutex lock_;
  std::vector<TsvChkImg> entries_;
  size_t loads_ = 0;
};

// The engine's cache.
TemplateCache& templateCache(RunContext& run);

}  // namespace kova::automation
