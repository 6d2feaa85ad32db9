// The dialog built-ins (MSGBOX, INPUT, SLCTBOX, POPUPMENU, FUKIDASI) and the
// switches of the program's own forms (LOGPRINT, STOPFORM). Here the
// arguments are read, the captions chosen in the run's language and the
// answers made script values; the windows are automation/'s (dialog_system.h).
// No dialog reports an error of its own: missing arguments take their
// defaults and positions are clamped. In the native build the dialogs
// report that they are not available on this platform.

#include <cmath>

#include "automation/dialog_system.h"
#include "builtins/automation_messages.h"
#include "builtins/dialog_functions.h"
#include "builtins/string_family.h"
#include "engine/messages.h"

namespace kova {

namespace {

using automation::DialogCommon;
using automation::DialogPoint;
using automation::DialogSystem;

constexpr Msg kYes{u"はい(&Y)", u"Yes"};
constexpr Msg kNo{u"いいえ(&N)", u"No"};
constexpr Msg kOk{u"OK", u"OK"};
constexpr Msg kCancel{u"キャンセル", u"Cancel"};
constexpr Msg kAbort{u"中止(&A)", u"Abort"};
constexpr Msg kRetry{u"再試行(&R)", u"Retry"};
constexpr Msg kIgnore{u"無視(&I)", u"Ignore"};

// The show flag: any number but 0 shows, and so does an omitted argument.
bool showFlag(const BuiltinCall& c) { return !c.has(0) || c.num(0) != 0; }

// The dialog system, or null after reporting that this build has none.
DialogSystem* dialogs(BuiltinCall& c) {
  DialogSystem* d = automation::hostDialogSystem();
  if (!d) c.fail(kova::text(kNotOnThisPlatform, c.name()));
  return d;
}

// A coordinate argument within +-10^9 (far values stay far, never wrap);
// a missing one counts as -1.
int32_t coordinate(const BuiltinCall& c, int i) {
  if (!c.has(i)) return -1;
  const double d = c.num(i);
  if (!std::isfinite(d)) return 0;
  return static_cast<int32_t>(std::fmax(-1e9, std::fmin(1e9, std::trunc(d))));
}

// The font every dialog starts from: "Times New Roman" in English, then the
// program's default font (OPTION DEFAULTFONT, else the DefaultFont setting
// "name,size") over name and size.
automation::DialogFont dialogFont(BuiltinCall& c) {
  automation::DialogFont f;
  f.english = !japanese();
  const ScriptOptions& o = c.options();
  if (o.defaultFontSet) {
    f.name = o.defaultFontName;
    f.size = o.defaultFontSize;
    return f;
  }
  const u16 setting = c.host().readSetting(u"SET", u"DefaultFont");
  const size_t comma = setting.rfind(u',');
  f.name = trimCtl(u16v(setting).substr(0, comma));
  double size = 0;
  if (comma != u16::npos && parseNumber(u16v(setting).substr(comma + 1), size) && size > 0 && size < 1000)
    f.size = static_cast<int32_t>(std::lround(size));
  return f;
}

DialogCommon common(BuiltinCall& c) {
  DialogCommon d;
  d.caption = c.options().dlgTitle.empty() ? c.host().applicationTitle() : c.options().dlgTitle;
  d.font = dialogFont(c);
  return d;
}

}  // namespace

void logPrintFn(BuiltinCall& c) { c.host().setLogVisible(showFlag(c)); }

void stopFormFn(BuiltinCall& c) { c.host().setStopFormVisible(showFlag(c)); }

// MSGBOX(text, [buttons = BTN_OK], [x = -1], [y = -1], [focus = 0], [nolink = FALSE]).
void msgBoxFn(BuiltinCall& c) {
  DialogSystem* d = dialogs(c);
  if (!d) return;
  automation::MessageBoxRequest r;
  r.common = common(c);
  const int32_t x = coordinate(c, 2), y = coordinate(c, 3);
  if (!(x == -1 && y == -1)) r.common.position = DialogPoint{x, y};
  r.text = c.str(0);
  r.buttons = c.has(1) ? c.integer(1) : 0;
  r.focus = c.has(4) ? c.integer(4) : 0;
  r.noLink = c.has(5) && c.num(5) != 0;
  const Msg* captions[7] = {&kYes, &kNo, &kOk, &kCancel, &kAbort, &kRetry, &kIgnore};
  for (size_t i = 0; i < 7; ++i) r.captions[i] = kova::text(*captions[i]);
  c.result = Value::integer(d->messageBox(c.runContext(), r));
}

// INPUT(prompt, [default = ""], [password = FALSE], [x], [y]): the text, or
// EMPTY when cancelled. The position counts only when all five are given.
void inputFn(BuiltinCall& c) {
  DialogSystem* d = dialogs(c);
  if (!d) return;
  automation::InputBoxRequest r;
  r.common = common(c);
  if (c.has(4)) r.common.position = DialogPoint{coordinate(c, 3), coordinate(c, 4)};
  r.prompt = c.str(0);
  r.initialText = c.has(1) ? c.str(1) : u16();
  r.password = c.has(2) && c.num(2) != 0;
  r.okCaption = kova::text(kOk);
  r.cancelCaption = kova::text(kCancel);
  const std::optional<u16> answer = d->inputBox(c.runContext(), r);
  c.result = answer ? Value::string(*answer) : Value();
}

// SLCTBOX(type, timeout, [x, y,] message, items...): items are texts or
// arrays (their elements in order). The answer: a bit set, or with
// SLCT_STR the item texts, with SLCT_NUM the 0-based indexes (several
// joined by a tab); -1 for Escape or closing, 0 when the time ran out.
void slctBoxFn(BuiltinCall& c) {
  DialogSystem* d = dialogs(c);
  if (!d) return;
  std::vector<automation::SelectEntry> entries;
  for (int i = 2; i < c.count; ++i) {
    const std::optional<std::vector<Value>> values = rawArgumentValues(c, i);
    if (!values) return;
    for (const Value& v : *values) {
      automation::SelectEntry e;
      e.text = valueText(v);
      e.numeric = v.isNumeric() ? v.toNumber(e.number) : parseNumber(e.text, e.number);
      entries.push_back(std::move(e));
    }
  }
  const int64_t type = c.integer(0);
  const automation::SelectAnswerForm form = automation::selectAnswerForm(type);
  automation::SelectEntries parsed = automation::selectEntries(entries, form);
  automation::SelectBoxRequest r;
  r.common = common(c);
  if (parsed.position) r.common.position = parsed.position;
  r.kind = automation::selectKind(type);
  const double timeout = c.num(1);
  r.timeoutSeconds = std::isfinite(timeout) && timeout > 0 ? std::fmin(timeout, 1e7) : 0;
  r.message = std::move(parsed.message);
  r.items = std::move(parsed.items);
  r.okCaption = kova::text(kOk);
  const automation::SelectBoxAnswer answer = d->selectBox(c.runContext(), r);
  using How = automation::SelectBoxAnswer::How;
  if (answer.how != How::kChosen) {
    c.result = Value::integer(answer.how == How::kTimedOut ? 0 : -1);
    return;
  }
  const automation::SelectAnswer a = automation::selectAnswer(form, answer.chosen, r.items);
  c.result = a.isNumber ? Value::integer(static_cast<int32_t>(a.number)) : Value::string(a.text);
}

// POPUPMENU(items, [x = -1], [y = -1]): the chosen entry's index in the
// flat list, -1 when none.
void popupMenuFn(BuiltinCall& c) {
  DialogSystem* d = dialogs(c);
  if (!d) return;
  const std::optional<std::vector<Value>> values = rawArgumentValues(c, 0);
  if (!values) return;
  automation::PopupMenuRequest r;
  r.items.reserve(values->size());
  for (const Value& v : *values) r.items.push_back(valueText(v));
  const int32_t x = coordinate(c, 1), y = coordinate(c, 2);
  if (!(x == -1 && y == -1)) r.position = DialogPoint{x, y};
  c.result = Value::integer(static_cast<int32_t>(r.items.empty() ? -1 : d->popupMenu(c.runContext(), r)));
}

// FUKIDASI(text, [x], [y], [direction], [fontsize], [fontname], [fontcolor],
// [backcolor], [transparency]): shows, updates or (empty text) hides the
// balloon.
void fukidasiFn(BuiltinCall& c) {
  DialogSystem* d = dialogs(c);
  if (!d) return;
  automation::BalloonRequest r;
  r.text = c.str(0);
  r.x = c.has(1) ? coordinate(c, 1) : 0;
  r.y = c.has(2) ? coordinate(c, 2) : 0;
  r.direction = c.has(3) ? c.integer(3) : 0;
  r.fontName = c.has(5) ? c.str(5) : u16();
  r.style = automation::balloonStyle(c.has(4) ? c.num(4) : 0, c.has(6) ? c.num(6) : 0,
                                     c.has(7) ? c.num(7) : 0, c.has(8) ? c.num(8) : 0);
  r.font = dialogFont(c);
  d->balloon(c.runContext(), r);
}

}  // namespace kova
