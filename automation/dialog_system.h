#pragma once
// The dialogs scripts show to their user (MSGBOX, INPUT, SLCTBOX, POPUPMENU,
// FUKIDASI) behind one interface. The Windows build implements it in
// automation/win/win_dialog*.cpp; the native build has none
// (hostDialogSystem() is null) and the built-ins report that they are not
// available on this platform.
//
// Every call runs on the engine's main thread and returns when the user
// answered, the time ran out, or the run is stopping (a stop request
// closes an open dialog; the call then answers as Escape would). A call
// from a THREAD worker is handed to the main thread as a whole: a request
// and its answer are plain values for that reason. Texts arrive in the
// run's language; this layer knows no language of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "automation/dialog_layout.h"

namespace kova {
class RunContext;
}

namespace kova::automation {

// The font of a dialog: the dialog font of the system, "Times New Roman"
// in the English interface, then the program's default font (the
// DefaultFont setting or OPTION DEFAULTFONT) over name and size.
struct DialogFont {
  bool english = false;
  u16 name;          // empty: keep
  int32_t size = 0;  // points; 0: keep
};

struct DialogCommon {
  u16 caption;
  DialogFont font;
  // Left/top of the window, clamped half on the desktop; none: centred on
  // the screen of the main window.
  std::optional<DialogPoint> position;
};

struct MessageBoxRequest {
  DialogCommon common;
  u16 text;             // as the script gave it
  int64_t buttons = 0;  // BTN_ values
  int64_t focus = 0;    // the BTN_ value that takes the focus; 0: none
  bool noLink = false;
  // Captions in the order of kButtonOrder (Yes, No, OK, Cancel, Abort,
  // Retry, Ignore).
  std::array<u16, 7> captions;
};

struct InputBoxRequest {
  DialogCommon common;
  u16 prompt;
  u16 initialText;
  bool password = false;
  u16 okCaption, cancelCaption;
};

struct SelectBoxRequest {
  DialogCommon common;
  SelectKind kind = SelectKind::kButtons;
  double timeoutSeconds = 0;  // 0: none
  u16 message;
  std::vector<u16> items;
  u16 okCaption;
};
struct SelectBoxAnswer {
  enum class How { kChosen, kCancelled, kTimedOut } how = How::kCancelled;
  std::vector<size_t> chosen;  // 0-based, ascending
};

struct PopupMenuRequest {
  std::vector<u16> items;
  std::optional<DialogPoint> position;  // screen; none: at the cursor
};

struct BalloonRequest {
  u16 text;
  int32_t x = 0, y = 0;
  int64_t direction = 0;
  u16 fontName;  // empty: the dialog font's name
  BalloonStyle style;
  DialogFont font;  // the default font
};

// What the dialogs keep for the length of a run (the balloon, the last
// pop-up menu): held by the run's automation state, so the run's end
// closes the balloon.
struct DialogRunState {
  virtual ~DialogRunState() = default;
};

class DialogSystem {
 public:
  virtual ~DialogSystem() = default;
  // The BTN_ value of the pressed button; BTN_CANCEL for Escape.
  virtual int32_t messageBox(RunContext& run, const MessageBoxRequest& request) = 0;
  // The text on OK; none on Cancel, Escape or closing.
  virtual std::optional<u16> inputBox(RunContext& run, const InputBoxRequest& request) = 0;
  virtual SelectBoxAnswer selectBox(RunContext& run, const SelectBoxRequest& request) = 0;
  // The flat index of the chosen entry, -1 when none was chosen.
  virtual int64_t popupMenu(RunContext& run, const PopupMenuRequest& request) = 0;
  // Shows, updates or (empty text) hides the run's balloon.
  virtual void balloon(RunContext& run, const BalloonRequest& request) = 0;
};

// The implementation of this build; null where there are no windows.
DialogSystem* hostDialogSystem();

}  // namespace kova::automation
