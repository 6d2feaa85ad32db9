// Fuzz target: the dialogs' rules over what a script may hand them. The
// input (UTF-8) is a message text for MSGBOX's cut and links, and, split at
// line ends, an item list for POPUPMENU's nesting and SLCTBOX's entries;
// its first bytes also choose numbers for the balloon's shape and style.
// Each rule must answer within its contract, never crash, leak or hang.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "automation/dialog_layout.h"
#include "engine/value.h"
#include "fuzz_host.h"

namespace {

using namespace kova;
using namespace kova::automation;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

double numberAt(const uint8_t* data, size_t size, size_t at) {
  double d = 0;
  if (size >= at + sizeof d) std::memcpy(&d, data + at, sizeof d);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kova::fuzz::kMaxInput) return -1;
  const u16 text = fromUtf8(std::string(reinterpret_cast<const char*>(data), size));

  // MSGBOX: the cut, the line ends, the links inside the text in order.
  const u16 shown = messageBoxText(text);
  check(shown.size() <= kMessageBoxMaxText + 3);
  if (shown.size() <= kMessageBoxNormaliseLimit) {
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == u'\r') check(i + 1 < shown.size() && shown[i + 1] == u'\n');
      if (shown[i] == u'\n') check(i > 0 && shown[i - 1] == u'\r');
    }
  }
  size_t lastEnd = 0;
  for (const MessageLink& link : findMessageLinks(shown)) {
    check(link.start >= lastEnd && link.start < link.end && link.end <= shown.size());
    check(link.target.size() <= link.end - link.start && link.line >= 0);
    lastEnd = link.end;
  }

  // The item list: one item a line.
  std::vector<u16> items;
  std::vector<SelectEntry> entries;
  size_t from = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      items.push_back(text.substr(from, i - from));
      SelectEntry e;
      e.text = items.back();
      e.numeric = parseNumber(e.text, e.number);
      entries.push_back(std::move(e));
      from = i + 1;
    }
  }
  const std::vector<PopupEntry> menu = popupEntries(items);
  check(menu.size() == items.size());
  int32_t depth = 0;
  for (size_t i = 0; i < menu.size(); ++i) {
    check(menu[i].index == i && menu[i].depth >= 0 && menu[i].depth <= kPopupMaxDepth);
    check(menu[i].depth <= depth + 1 || i == 0);
    // A submenu opener is followed by its first item, one level deeper.
    if (menu[i].opensSubmenu) check(i + 1 < menu.size() && menu[i + 1].depth == menu[i].depth + 1);
    depth = menu[i].depth;
  }
  for (SelectAnswerForm form : {SelectAnswerForm::kBits, SelectAnswerForm::kText, SelectAnswerForm::kIndex}) {
    const SelectEntries s = selectEntries(entries, form);
    check(form != SelectAnswerForm::kBits || s.items.size() <= kSlctMaxBitItems);
    std::vector<size_t> all;
    for (size_t i = 0; i < s.items.size() && i < 64; ++i) all.push_back(i);
    const SelectAnswer a = selectAnswer(form, all, s.items);
    check(!a.isNumber || std::isfinite(a.number));
  }

  // The balloon: any numbers give a shape of its own size and a style in range.
  const double a = numberAt(data, size, 0), b = numberAt(data, size, 8), c = numberAt(data, size, 16),
               d = numberAt(data, size, 24);
  const BalloonStyle style = balloonStyle(a, b, c, d);
  check(style.fontSize == 0 || (style.fontSize >= 6 && style.fontSize <= kBalloonMaxFontSize));
  check(style.textColor <= 0xFFFFFF && style.backColor <= 0xFFFFFF && style.opacity >= 8);
  const int32_t w = size > 0 ? data[0] * 37 : 0, h = size > 1 ? data[1] * 11 : 0;
  const BalloonShape shape = balloonShape(w, h, size > 2 ? static_cast<int64_t>(data[2]) - 128 : 0);
  for (const BalloonPoint& p : shape.outline)
    check(p.x >= 0 && p.x <= shape.width && p.y >= 0 && p.y <= shape.height);
  const DialogPoint p = clampHalfOnDesktop(static_cast<int64_t>(std::isfinite(a) ? std::fmod(a, 1e15) : 0),
                                           static_cast<int64_t>(std::isfinite(b) ? std::fmod(b, 1e15) : 0), w, h,
                                           ScreenArea{0, 0, 1920, 1080});
  check(p.x >= -w && p.x <= 1920 && p.y >= -h && p.y <= 1080);
  return 0;
}
