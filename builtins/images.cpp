// Image built-ins: PEEKCOLOR, CHKIMG and SAVEIMG. Arguments are read and
// checked here, results and messages made here; the rules are
// automation/screen_images.h. The native build has no screen: these
// report that they are not available on this platform.

#include <algorithm>
#include <cmath>

#include "automation/screen_images.h"
#include "builtins/automation_messages.h"
#include "builtins/image_functions.h"
#include "engine/messages.h"
#include "platform/platform.h"

namespace kova {

namespace {

using automation::ImageSystem;
using automation::WindowSystem;

constexpr Msg kArgumentWrong{u"CHKIMG: 第%s引数の値が間違っています", u"CHKIMG: Value of the %s argument is wrong"};
constexpr Msg kTemplateNotFound{u"Not Found: ", u"Not Found: "};
constexpr Msg kNotBitmap{u"CHKIMG: フォーマット違い(BMPでない)、もしくはリソースを確保できません",
                         u"CHKIMG: It is not BMP, or resource cannot be acquired"};
constexpr Msg kTooManyHits{u"CHKIMG: HIT数が最大値(%s)を超えました", u"CHKIMG: Number of Hit exceeded maximum value:%s"};
constexpr Msg kUnknownError{u"CHKIMG: 不明なエラー", u"CHKIMG: Unknown error"};
constexpr Msg kNotSaved{u"SAVEIMG：ファイル保存できませんでした ", u"SAVEIMG: File couldn't be saved. "};

bool systems(BuiltinCall& c, ImageSystem*& images, WindowSystem*& ws) {
  images = automation::hostImageSystem();
  ws = automation::hostWindowSystem();
  if (images && ws) return true;
  c.fail(kova::text(kNotOnThisPlatform, c.name()));
  return false;
}

// A coordinate or count: huge numbers stay huge (clamped far outside any
// desktop) instead of wrapping.
int64_t wholeNumber(BuiltinCall& c, int i) {
  const double d = c.num(i);
  if (!std::isfinite(d)) return 0;
  constexpr double kLimit = 1e12;
  return static_cast<int64_t>(std::fmax(-kLimit, std::fmin(kLimit, std::trunc(d))));
}

Value integerArray(const std::vector<int32_t>& values) {
  auto array = std::make_shared<ArrayValue>();
  array->lowerBounds = {0};
  array->upperBounds = {static_cast<int32_t>(values.size()) - 1};
  for (int32_t v : values) array->elements.push_back(Value::integer(v));
  return Value::array(std::move(array));
}

// The template files as the platform's file system has them.
class PlatformTemplateFiles final : public automation::TemplateFiles {
 public:
  explicit PlatformTemplateFiles(Platform& p) : p_(p) {}
  bool exists(const u16& path) override { return p_.fileExists(path); }
  std::optional<uint64_t> writeStamp(const u16& path) override { return p_.fileWriteStamp(path); }
  std::optional<uint64_t> size(const u16& path) override { return p_.fileSize(path); }
  std::optional<std::string> read(const u16& path) override { return p_.readFileBytes(path); }

 private:
  Platform& p_;
};

}  // namespace

// PEEKCOLOR(x, y): the colour reference of the screen pixel, -1 outside
// the virtual desktop.
void peekColorFn(BuiltinCall& c) {
  ImageSystem* images;
  WindowSystem* ws;
  if (!systems(c, images, ws)) return;
  const int64_t colour = automation::peekColor(c.runContext(), *images, *ws, wholeNumber(c, 0), wholeNumber(c, 1));
  c.result = Value::integer(static_cast<int32_t>(colour));
}

// CHKIMG(file, mode = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, n = 1, mask = 0).
void chkImgFn(BuiltinCall& c) {
  ImageSystem* images;
  WindowSystem* ws;
  if (!systems(c, images, ws)) return;
  const int64_t mask = wholeNumber(c, 7);
  if (mask < 0 || mask >= 0xFFFFFF) {
    c.fail(kova::text(kArgumentWrong, u"8"));
    return;
  }
  const int64_t mode = wholeNumber(c, 1);
  if (mode < -1 || mode > 4) {
    c.fail(kova::text(kArgumentWrong, u"2"));
    return;
  }
  c.setImagePosition(kNoImagePosition, kNoImagePosition);
  c.putGlobal(u"ALL_IMG_X", integerArray({}));
  c.putGlobal(u"ALL_IMG_Y", integerArray({}));

  automation::CheckImageRequest rq;
  rq.file = c.str(0);
  rq.mode = static_cast<int>(mode);
  rq.x1 = wholeNumber(c, 2), rq.y1 = wholeNumber(c, 3), rq.x2 = wholeNumber(c, 4), rq.y2 = wholeNumber(c, 5);
  rq.n = c.has(6) && !c.str(6).empty() ? wholeNumber(c, 6) : 1;
  rq.mask = static_cast<uint32_t>(mask);
  PlatformTemplateFiles files(c.platform());
  const automation::CheckImageResult r = automation::checkImage(c.runContext(), *images, *ws, files, rq);
  using Status = automation::CheckImageResult::Status;
  switch (r.status) {
    case Status::kNotFound: c.fail(kova::text(kTemplateNotFound) + r.templatePath); return;
    case Status::kNotBitmap: c.fail(kova::text(kNotBitmap)); return;
    case Status::kTooManyHits: c.fail(kova::text(kTooManyHits, toU16(int64_t(automation::kMaxImageHits)))); return;
    case Status::kFailed: c.fail(kova::text(kUnknownError)); return;
    case Status::kSearched: break;
  }
  if (!r.hits.empty()) c.setImagePosition(r.hits.back().x, r.hits.back().y);
  if (rq.n < 0) {
    std::vector<int32_t> xs, ys;
    for (const automation::ImageHit& h : r.hits) xs.push_back(h.x), ys.push_back(h.y);
    c.putGlobal(u"ALL_IMG_X", integerArray(xs));
    c.putGlobal(u"ALL_IMG_Y", integerArray(ys));
    c.result = Value::integer(static_cast<int32_t>(r.hits.size()));
    return;
  }
  c.result = c.truth(r.found);
}

// SAVEIMG(file, id = 0, x = 0, y = 0, width = 0, height = 0, client = FALSE,
// JPEG quality): id 0 saves the whole virtual desktop.
void saveImgFn(BuiltinCall& c) {
  ImageSystem* images;
  WindowSystem* ws;
  if (!systems(c, images, ws)) return;
  automation::SaveImageRequest rq;
  rq.file = c.str(0);
  rq.id = wholeNumber(c, 1);
  rq.x = wholeNumber(c, 2), rq.y = wholeNumber(c, 3), rq.width = wholeNumber(c, 4), rq.height = wholeNumber(c, 5);
  rq.client = c.has(6) && c.num(6) != 0;
  if (c.has(7) && !c.str(7).empty()) rq.quality = wholeNumber(c, 7);
  u16 name;
  if (!automation::saveImage(c.runContext(), *images, *ws, c.platform(), rq, name))
    c.fail(kova::text(kNotSaved) + name);
}

}  // namespace kova
