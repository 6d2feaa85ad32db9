/*
 * Layout and text helpers for the script's dialogs (message box, selection box, pop-up menu,
 * balloon) that turn plain numbers and text into positions, sizes, parsed entries and answers
 * without calling any window function. A caller measures text with its own font, passes the widths
 * in here, and draws what comes back. The functions share no state and can be called in any order.
 */
#include "automation/dialog_layout.h"

#include <algorithm>
#include <cmath>

namespace kova::automation {

// Keeps at least half of the dialog on the desktop in each direction. Example: desktop 0..1920 and
// width 301 give halfW 150, so left may range from -150 to 1920-151=1769. When the desktop is too
// small for that range, minX exceeds maxX, and std::max keeps std::clamp's low bound not above its
// high one. 64-bit sums cannot overflow.
DialogPoint clampHalfOnDesktop(int64_t left, int64_t top, int32_t width, int32_t height,
                               const ScreenArea& desktop) {
  const int64_t halfW = std::max(width, 0) / 2, halfH = std::max(height, 0) / 2;
  const int64_t minX = int64_t{desktop.left} - halfW,
                maxX = int64_t{desktop.right} - (int64_t{width} - halfW);
  const int64_t minY = int64_t{desktop.top} - halfH,
                maxY = int64_t{desktop.bottom} - (int64_t{height} - halfH);
  return {static_cast<int32_t>(std::clamp(left, minX, std::max(minX, maxX))),
          static_cast<int32_t>(std::clamp(top, minY, std::max(minY, maxY)))};
}

// --- Message box ---------------------------------------------------------------

u16 messageBoxText(u16v text) {
  u16 cut;
  // Over-long text is cut. If the last kept unit is a high surrogate, one more is dropped so that
  // no pair is split, and "..." is appended.
  if (text.size() > kMessageBoxMaxText) {
    size_t n = kMessageBoxMaxText;
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    cut = u16(text.substr(0, n)) + u"...";
  } else {
    cut = u16(text);
  }
  // Past kMessageBoxNormaliseLimit the text is returned as it is; otherwise a lone CR, a lone LF
  // and a CRLF each become one CRLF, so "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n".
  if (cut.size() > kMessageBoxNormaliseLimit) return cut;
  u16 out;
  out.reserve(cut.size() + cut.size() / 8);
  for (size_t i = 0; i < cut.size(); ++i) {
    const char16_t ch = cut[i];
    if (ch == u'\r') {
      out += u"\r\n";
      if (i + 1 < cut.size() && cut[i + 1] == u'\n') ++i;
    } else if (ch == u'\n') {
      out += u"\r\n";
    } else {
      out += ch;
    }
  }
  return out;
}

// Chosen buttons come out in kButtonOrder order whatever the bit order, and a value with none of
// them set still gets an OK button.
std::vector<int32_t> messageBoxButtons(int64_t buttons) {
  std::vector<int32_t> row;
  for (int32_t b : kButtonOrder) {
    if (buttons & b) row.push_back(b);
  }
  if (row.empty()) row.push_back(kBtnOk);
  return row;
}

namespace {

// The characters that end a link's target: whitespace (including the ideographic space), quotes,
// closing brackets and the comma.
bool endsLink(char16_t c) {
  switch (c) {
    case u' ':
    case 0x3000:
    case u'\r':
    case u'\n':
    case u'\t':
    case u'"':
    case u'\'':
    case u')':
    case u']':
    case u'}':
    case u'>':
    case u',':
      return true;
    default:
      return false;
  }
}

// Strips code units below 0x20 from both ends.
u16 trimControls(u16v s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] < 0x20) ++a;
  while (b > a && s[b - 1] < 0x20) --b;
  return u16(s.substr(a, b - a));
}

}  // namespace

std::vector<MessageLink> findMessageLinks(u16v text) {
  // One pass: the nearest scheme from where the last link ended, the line
  // counted on the way. Each scheme's next place is looked up again only
  // once the pass has gone beyond it.
  constexpr u16v kSchemes[] = {u"http://", u"https://", u"mailto:"};
  size_t nextOf[3] = {0, 0, 0};
  bool known[3] = {false, false, false};
  std::vector<MessageLink> links;
  int32_t line = 0;
  size_t lineStart = 0, counted = 0, at = 0;
  while (at < text.size()) {
    size_t next = u16v::npos, length = 0;
    for (size_t k = 0; k < 3; ++k) {
      // A cached position stays valid while it lies at or after `at`; npos means the scheme never
      // occurs again, so it is never searched for again.
      if (!known[k] || (nextOf[k] != u16v::npos && nextOf[k] < at)) {
        nextOf[k] = text.find(kSchemes[k], at);
        known[k] = true;
      }
      if (nextOf[k] < next) {
        next = nextOf[k];
        length = kSchemes[k].size();
      }
    }
    if (next == u16v::npos) break;
    // Lines are counted by CR only, which relies on the CRLF form that messageBoxText produces.
    for (; counted < next; ++counted) {
      if (text[counted] == u'\r') {
        ++line;
        lineStart = counted + 1;
      }
    }
    size_t from = lineStart;
    // The line text before the link skips the LF that follows the counting CR.
    if (from < next && text[from] == u'\n') ++from;
    size_t end = next + length;
    while (end < text.size() && !endsLink(text[end])) ++end;
    MessageLink link;
    link.start = next;
    link.end = end;
    link.target = trimControls(text.substr(next, end - next));
    link.line = line;
    link.lead = u16(text.substr(from, next - from));
    links.push_back(std::move(link));
    // The next search starts after the link, so a scheme inside a link's target is not found as a
    // second link.
    at = end;
  }
  return links;
}

// Buttons are at least 75 wide, or the caption width plus 16, with a 5-pixel gap; at most 7 are
// placed. Example: 3 buttons, caption 40: width 75, pitch 80, rowEnd 256; a client width of 400
// centres the row at firstLeft (400-256+20)/2=82. A narrower client is widened to rowEnd+10 and
// the row starts at 16.
ButtonRow messageBoxButtonRow(int32_t clientWidth, size_t buttonCount, int32_t captionWidth) {
  ButtonRow row;
  row.buttonWidth = std::max(75, captionWidth + 16);
  row.pitch = row.buttonWidth + 5;
  const int32_t count = static_cast<int32_t>(std::min<size_t>(buttonCount, 7));
  const int32_t rowEnd = 16 + row.pitch * count;
  if (clientWidth < rowEnd + 10) {
    row.clientWidth = rowEnd + 10;
    row.firstLeft = 16;
  } else {
    row.clientWidth = clientWidth;
    row.firstLeft = (clientWidth - rowEnd + 20) / 2;
  }
  return row;
}

// --- Selection box ----------------------------------------------------------------

SelectKind selectKind(int64_t type) {
  // Only the first matching kind counts, in this order; with no kind bit set the box shows
  // buttons.
  if (type & kSlctBtn) return SelectKind::kButtons;
  if (type & kSlctChk) return SelectKind::kCheckBoxes;
  if (type & kSlctRdo) return SelectKind::kRadioButtons;
  if (type & kSlctCmb) return SelectKind::kComboBox;
  if (type & kSlctLst) return SelectKind::kList;
  return SelectKind::kButtons;
}

SelectAnswerForm selectAnswerForm(int64_t type) {
  // kSlctStr wins over kSlctNum; with neither bit the answer is a bit mask.
  if (type & kSlctStr) return SelectAnswerForm::kText;
  if (type & kSlctNum) return SelectAnswerForm::kIndex;
  return SelectAnswerForm::kBits;
}

SelectEntries selectEntries(const std::vector<SelectEntry>& entries, SelectAnswerForm form) {
  SelectEntries out;
  size_t next = 0;
  // Two leading numbers are the box's position, truncated, limited to plus or minus 1e9, with 0
  // for NaN or infinity. The next entry is the message, and the rest are items; a bit-mask answer
  // keeps only kSlctMaxBitItems of them.
  if (entries.size() >= 2 && entries[0].numeric && entries[1].numeric) {
    const auto coordinate = [](double d) {
      if (!std::isfinite(d)) return int32_t{0};
      return static_cast<int32_t>(std::clamp(std::trunc(d), -1e9, 1e9));
    };
    out.position = DialogPoint{coordinate(entries[0].number), coordinate(entries[1].number)};
    next = 2;
  }
  if (next < entries.size()) out.message = entries[next++].text;
  for (; next < entries.size(); ++next) {
    if (form == SelectAnswerForm::kBits && out.items.size() == kSlctMaxBitItems) break;
    out.items.push_back(entries[next].text);
  }
  return out;
}

SelectAnswer selectAnswer(SelectAnswerForm form, const std::vector<size_t>& chosen,
                          const std::vector<u16>& items) {
  SelectAnswer a;
  switch (form) {
    case SelectAnswerForm::kBits:
      // Each chosen index below the cap adds 2^i, so chosen {0, 2} gives 5.
      for (size_t i : chosen) {
        if (i < kSlctMaxBitItems) a.number += std::ldexp(1.0, static_cast<int>(i));
      }
      return a;
    case SelectAnswerForm::kIndex:
      // Exactly one choice answers with its index; none or several answer with text, the indices
      // joined by tabs.
      if (chosen.size() == 1) {
        a.number = static_cast<double>(chosen[0]);
        return a;
      }
      a.isNumber = false;
      for (size_t k = 0; k < chosen.size(); ++k)
        a.text += (k ? u"\t" : u"") + toU16(static_cast<long long>(chosen[k]));
      return a;
    case SelectAnswerForm::kText:
      a.isNumber = false;
      for (size_t k = 0; k < chosen.size(); ++k) {
        // Indices past the item list add nothing.
        if (chosen[k] < items.size()) a.text += (k ? u"\t" : u"") + items[chosen[k]];
      }
      return a;
  }
  return a;
}

SelectWidths selectWidths(int32_t widestItem, int32_t messageWidth) {
  SelectWidths w;
  w.item = std::max(160, widestItem);
  w.client = std::max(w.item + 20, messageWidth + 16);
  return w;
}

double timeoutFractionLeft(double timeoutSeconds, int64_t elapsedMs) {
  if (!(timeoutSeconds > 0)) return 1;
  const double total = timeoutSeconds * 1000;
  // Elapsed time is rounded down to 200 ms steps. Example: 10 s and 1350 ms give 1 - 1200/10000 =
  // 0.88. A timeout that is zero, negative or NaN leaves the full 1.
  const double steps = std::floor(static_cast<double>(std::max<int64_t>(elapsedMs, 0)) / 200) * 200;
  return std::clamp(1 - steps / total, 0.0, 1.0);
}

// --- Pop-up menu ----------------------------------------------------------------------

std::vector<PopupEntry> popupEntries(const std::vector<u16>& items) {
  std::vector<PopupEntry> entries;
  entries.reserve(items.size());
  // The entry last added at each open depth (the one a "{" opens under).
  std::vector<std::optional<size_t>> lastAt(1);
  int32_t depth = 0;
  for (const u16& item : items) {
    u16v text = item;
    // A leading "{" opens a submenu under the entry last added at this depth. Without such an
    // entry, or at kPopupMaxDepth, the brace is still removed but the depth stays.
    if (!text.empty() && text.front() == u'{') {
      text.remove_prefix(1);
      const std::optional<size_t> parent = lastAt[static_cast<size_t>(depth)];
      if (parent && depth < kPopupMaxDepth) {
        entries[*parent].opensSubmenu = true;
        ++depth;
        if (lastAt.size() <= static_cast<size_t>(depth)) lastAt.resize(static_cast<size_t>(depth) + 1);
        lastAt[static_cast<size_t>(depth)].reset();
      }
    }
    int32_t closes = 0;
    while (!text.empty() && text.back() == u'}') {
      text.remove_suffix(1);
      ++closes;
    }
    PopupEntry e;
    e.text = u16(text);
    e.depth = depth;
    e.index = entries.size();
    lastAt[static_cast<size_t>(depth)] = e.index;
    entries.push_back(std::move(e));
    // Each trailing "}" closes one level after this entry, never below 0. Example: A, {B, C}, D
    // gives depths 0, 1, 1, 0, and A opens a submenu.
    depth = std::max(0, depth - closes);
  }
  return entries;
}

// --- Balloon -------------------------------------------------------------------------

BalloonShape balloonShape(int32_t textWidth, int32_t textHeight, int64_t direction) {
  constexpr int32_t kMargin = 10, kTail = 10;
  BalloonShape s;
  const int32_t w = std::max(textWidth, 0) + 2 * kMargin, h = std::max(textHeight, 0) + 2 * kMargin;
  // The body's rectangle inside the window.
  int32_t left = 0, top = 0;
  s.width = w;
  s.height = h;
  // Directions 1 to 4 put a kTail-long tail on the top, bottom, left or right side, enlarging the
  // window that way; any other value draws no tail.
  switch (direction) {
    case 1:
      top = kTail;
      s.height += kTail;
      break;
    case 2:
      s.height += kTail;
      break;
    case 3:
      left = kTail;
      s.width += kTail;
      break;
    case 4:
      s.width += kTail;
      break;
    default:
      break;
  }
  const int32_t right = left + w, bottom = top + h;
  s.textLeft = left + kMargin;
  s.textTop = top + kMargin;
  // The tail's base is kTail wide, its tip kTail out from the edge.
  const int32_t alongX = left + w / 3, alongY = top + h / 3;
  auto& o = s.outline;
  // The outline runs clockwise from the body's top-left corner, with three tail points inserted on
  // the chosen side. Example: text 100x40 with direction 1 gives a 120x70 window, the body from y
  // 10, the tail's base from x 40 to 50 and its tip at x 40, y 0.
  o.push_back({left, top});
  if (direction == 1) {
    o.push_back({alongX, top});
    o.push_back({alongX, 0});
    o.push_back({alongX + kTail, top});
  }
  o.push_back({right, top});
  if (direction == 4) {
    o.push_back({right, alongY});
    o.push_back({s.width, alongY});
    o.push_back({right, alongY + kTail});
  }
  o.push_back({right, bottom});
  if (direction == 2) {
    o.push_back({alongX + kTail, bottom});
    o.push_back({alongX, s.height});
    o.push_back({alongX, bottom});
  }
  o.push_back({left, bottom});
  if (direction == 3) {
    o.push_back({left, alongY + kTail});
    o.push_back({0, alongY});
    o.push_back({left, alongY});
  }
  return s;
}

BalloonStyle balloonStyle(double fontSize, double textColor, double backColor, double transparency) {
  BalloonStyle s;
  if (std::isfinite(fontSize) && fontSize != 0)
    s.fontSize = static_cast<int32_t>(std::clamp(std::trunc(fontSize), 6.0, double{kBalloonMaxFontSize}));
  const auto colour = [](double c) -> std::optional<uint32_t> {
    if (!std::isfinite(c) || c < 0 || c > 0xFFFFFF) return std::nullopt;
    return static_cast<uint32_t>(c);
  };
  s.textColor = colour(textColor).value_or(0);
  // Colours outside 0..0xFFFFFF fall back: text to 0, background to yellow, as does any background
  // of 0 or below.
  s.backColor = backColor > 0 ? colour(backColor).value_or(kBalloonYellow) : kBalloonYellow;
  const double t = std::isfinite(transparency) ? std::trunc(transparency) : 0;
  if (t == -1 || t == -2) {
    s.transparency = t == -1 ? BalloonStyle::Transparency::kClearBackground
                             : BalloonStyle::Transparency::kClearBackgroundNoOutline;
    // The background becomes the colour key. The key is yellow unless the text is yellow, in which
    // case it is 0, so the text never shares the key.
    s.colourKey = s.textColor == kBalloonYellow ? 0 : kBalloonYellow;
    s.backColor = s.colourKey;
  } else if (t >= 1) {
    s.transparency = BalloonStyle::Transparency::kTranslucent;
    // Opacity is 255 minus the truncated value, at least 8: t=100 gives 155, and t=300 gives 8.
    s.opacity = static_cast<uint8_t>(std::max(8.0, 255 - std::min(t, 255.0)));
  }
  return s;
}

}  // namespace kova::automation
