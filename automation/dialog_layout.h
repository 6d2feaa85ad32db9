#pragma once
// What the dialog built-ins decide without a window: the message box's
// text, its links and its button row; the selection box's entries,
// kind, widths and answer; the pop-up menu's tree; the balloon's shape
// and parameters; where a dialog given a position stands. The Windows
// side (win/win_dialogs*.cpp) measures texts and makes the windows;
// these rules are unit-tested (tests/unit/dialog_layout_test.cpp).

#include <cstdint>
#include <optional>
#include <vector>

#include "util/u16.h"

namespace kova::automation {

// --- Positions -------------------------------------------------------------------

struct ScreenArea {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

// A window of `width` x `height` asked to stand at `left`, `top`: moved as
// little as needed so that at most half of it (in each direction) leaves
// `desktop`. Coordinates far out of range stay far from wrapping.
struct DialogPoint {
  int32_t x = 0, y = 0;
};
DialogPoint clampHalfOnDesktop(int64_t left, int64_t top, int32_t width, int32_t height,
                               const ScreenArea& desktop);

// --- Message box ---------------------------------------------------------------

inline constexpr int32_t kBtnOk = 1, kBtnCancel = 2, kBtnYes = 4, kBtnNo = 8, kBtnAbort = 16, kBtnRetry = 32,
                         kBtnIgnore = 64;
// The order of the buttons in the row.
inline constexpr int32_t kButtonOrder[7] = {kBtnYes,   kBtnNo,    kBtnOk,    kBtnCancel,
                                            kBtnAbort, kBtnRetry, kBtnIgnore};

// Longest text a message box shows; a longer one is cut and "..." appended.
inline constexpr size_t kMessageBoxMaxText = 64000;
// Up to this length the line breaks are normalised to CR LF.
inline constexpr size_t kMessageBoxNormaliseLimit = 10000;

// The text as the box shows it: cut to kMessageBoxMaxText units (never
// between the halves of a surrogate pair) with "..." appended, and, when
// not longer than kMessageBoxNormaliseLimit, CR LF, lone LF and lone CR
// all made CR LF.
u16 messageBoxText(u16v text);

// The buttons a set of BTN_ values asks for, in row order; 0 (or a set of
// no known button) gives OK alone.
std::vector<int32_t> messageBoxButtons(int64_t buttons);

// A link in the box's text: text[start, end) is the link as it stands;
// `target` is what is opened (control characters trimmed); `line` counts
// the CRs before it and `lead` is the text from the line's start to the
// link (the LF after a CR left out), for measuring its left edge.
struct MessageLink {
  size_t start = 0, end = 0;
  u16 target;
  int32_t line = 0;
  u16 lead;
};
// The links of `text`: each "http://", "https://" and "mailto:" up to the
// first blank, ideographic space, CR, LF, tab, '"', '\'', ')', ']', '}',
// '>' or ',' (or the end). A scheme inside a link found earlier starts no
// link of its own. In order of their start.
std::vector<MessageLink> findMessageLinks(u16v text);

// The button row: slots every `pitch` pixels from x = 16, widened to fit
// when the box is narrower than the row plus 10, else centred.
struct ButtonRow {
  int32_t clientWidth = 0;  // the box's client width after the row
  int32_t firstLeft = 0;    // the first button's left edge
  int32_t pitch = 80;       // from one button's left to the next
  int32_t buttonWidth = 75;
};
// `captionWidth` is the widest caption's width in pixels: a pitch of 80
// grows when a caption needs more room (a large font).
ButtonRow messageBoxButtonRow(int32_t clientWidth, size_t buttonCount, int32_t captionWidth);

// --- Selection box ----------------------------------------------------------------

inline constexpr int32_t kSlctBtn = 1, kSlctChk = 2, kSlctRdo = 4, kSlctCmb = 8, kSlctLst = 16, kSlctStr = 64,
                         kSlctNum = 128;
// Items used when the answer is a bit set (without SLCT_STR / SLCT_NUM).
inline constexpr size_t kSlctMaxBitItems = 31;

enum class SelectKind { kButtons, kCheckBoxes, kRadioButtons, kComboBox, kList };
enum class SelectAnswerForm { kBits, kText, kIndex };

// The kind a type asks for: the first of SLCT_BTN, _CHK, _RDO, _CMB, _LST
// in that order that is set; buttons when none is. SLCT_STR wins over
// SLCT_NUM when both are set.
SelectKind selectKind(int64_t type);
SelectAnswerForm selectAnswerForm(int64_t type);
// Whether the kind lets several items be chosen.
inline bool selectsSeveral(SelectKind k) { return k == SelectKind::kCheckBoxes || k == SelectKind::kList; }

// SLCTBOX's entries after the time-out (arrays already expanded): two
// leading numeric entries are the position and are taken off; the next
// is the message; the rest are the items, cut to kSlctMaxBitItems for a
// bit-set answer.
struct SelectEntries {
  std::optional<DialogPoint> position;
  u16 message;
  std::vector<u16> items;
};
struct SelectEntry {
  u16 text;
  bool numeric = false;
  double number = 0;
};
SelectEntries selectEntries(const std::vector<SelectEntry>& entries, SelectAnswerForm form);

// The answer for the chosen items (0-based, ascending): a number (the bit
// set, or a single index) or a text (item texts or indexes joined by a
// tab). Nothing chosen: 0 as a bit set, "" otherwise.
struct SelectAnswer {
  bool isNumber = true;
  double number = 0;
  u16 text;
};
SelectAnswer selectAnswer(SelectAnswerForm form, const std::vector<size_t>& chosen,
                          const std::vector<u16>& items);

// The width of the items' controls: at least 160, else the widest item;
// the box's client width is 20 more, and at least 16 more than the message.
struct SelectWidths {
  int32_t item = 0;
  int32_t client = 0;
};
SelectWidths selectWidths(int32_t widestItem, int32_t messageWidth);

// The count-down bar: the fraction of the time-out left after `elapsedMs`,
// in steps of 200 ms (1 at the start, 0 when the time is up).
double timeoutFractionLeft(double timeoutSeconds, int64_t elapsedMs);

// --- Pop-up menu ----------------------------------------------------------------------

// Levels of submenus below the menu itself.
inline constexpr int32_t kPopupMaxDepth = 16;

// One entry of the menu: its text (braces taken off), its depth (0: the
// menu itself) and whether it opens a submenu (and so cannot be chosen).
// `index` is its place in the flat list, which is what the menu answers.
struct PopupEntry {
  u16 text;
  int32_t depth = 0;
  bool opensSubmenu = false;
  size_t index = 0;
};
// The entries of an item list: an item beginning with "{" is the first
// item of a submenu under the item before it, each "}" at the end of an
// item closes one level after it. A "{" with no item before it at its
// level, or one that would go deeper than kPopupMaxDepth, is taken off
// and the item stays where it is; surplus "}" close nothing.
std::vector<PopupEntry> popupEntries(const std::vector<u16>& items);

// --- Balloon -------------------------------------------------------------------------

struct BalloonPoint {
  int32_t x = 0, y = 0;
};
// The balloon's window size and outline for a text of `textWidth` x
// `textHeight`: the text plus 20 pixels each way, and for directions 1-4
// a tail 10 pixels deep at a third of the edge (1 top, 2 bottom, near the
// left; 3 left, 4 right, a third down). `textLeft`/`textTop` place the
// text inside the window.
struct BalloonShape {
  int32_t width = 0, height = 0;
  int32_t textLeft = 0, textTop = 0;
  std::vector<BalloonPoint> outline;  // the region's polygon, clockwise
};
BalloonShape balloonShape(int32_t textWidth, int32_t textHeight, int64_t direction);

// The balloon's parameters as the window uses them.
struct BalloonStyle {
  int32_t fontSize = 0;    // points; 0: the default size
  uint32_t textColor = 0;  // 0x00BBGGRR
  uint32_t backColor = 0;
  enum class Transparency {
    kOpaque,
    kClearBackground,
    kClearBackgroundNoOutline,
    kTranslucent
  } transparency = Transparency::kOpaque;
  uint8_t opacity = 255;   // kTranslucent: 8..255
  uint32_t colourKey = 0;  // kClearBackground*: the background's colour, made transparent
  bool operator==(const BalloonStyle&) const = default;
};
inline constexpr uint32_t kBalloonYellow = 0x0000FFFF;  // RGB(255, 255, 0) as 0x00BBGGRR
// Font sizes: 0 the default, any other below 6 raised to 6, above kBalloonMaxFontSize
// lowered to it. Colours outside 0..0xFFFFFF: text black, background yellow.
inline constexpr int32_t kBalloonMaxFontSize = 200;
BalloonStyle balloonStyle(double fontSize, double textColor, double backColor, double transparency);

}  // namespace kova::automation
