#pragma once
// A dialog built in code: a stay-on-top window of its own class with
// controls in the dialog font, placed as asked, run modally until it ends
// or the run stops. The message box, the input box and the selection box
// are made of it (win_dialogs.h).

#include <windows.h>

#include <functional>
#include <optional>

#include "automation/dialog_system.h"
#include "platform/win/handles.h"

namespace kova::automation {

// A font from a DialogFont: the system's dialog font, "Times New Roman"
// in English, then the given name and size. The caller deletes it.
HFONT createDialogFont(const DialogFont& font, bool underline = false);

// Text size in `font`: DrawText's measure, tabs expanded, '&' shown as it
// is; lines broken at `wrapWidth` when it is above 0.
SIZE measureText(HFONT font, u16v text, int wrapWidth = 0);

// The work area of the screen the main window is on (the primary screen
// when there is no main window), and the whole virtual desktop.
RECT mainScreenWorkArea();
RECT virtualDesktop();

class DialogForm {
 public:
  // Gets every message first; a value ends its handling there.
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM w, LPARAM l)>;

  DialogForm(const wchar_t* className, const DialogCommon& common);
  ~DialogForm();
  DialogForm(const DialogForm&) = delete;
  DialogForm& operator=(const DialogForm&) = delete;

  HWND handle() const { return window_; }
  HFONT font() const { return font_.get(); }
  // The height of a line of text in the dialog font.
  int lineHeight() const { return lineHeight_; }
  SIZE measure(u16v text, int wrapWidth = 0) const { return measureText(font_.get(), text, wrapWidth); }
  // A child control in the dialog font.
  HWND add(const wchar_t* cls, u16v text, DWORD style, int x, int y, int width, int height, int id,
           DWORD exStyle = 0);
  // The largest client area that fits on the screen.
  SIZE maxClientSize() const;
  // Sizes the window for a client area (at most maxClientSize) and places
  // it: at the asked position, at most half of it off the desktop, else
  // centred on the main window's screen.
  void setClientSizeAndPlace(int width, int height);

  Handler handler;
  // The button Enter presses (DM_GETDEFID); 0: none.
  int defaultId = 0;

  // Shows the dialog and handles messages until end() or until the run
  // stops (false then). The user-input lock is lifted meanwhile.
  bool runModal(RunContext& run, HWND focus);
  void end() { ended_ = true; }

 private:
  static LRESULT CALLBACK procedure(HWND h, UINT message, WPARAM w, LPARAM l);

  const DialogCommon& common_;
  HWND window_ = nullptr;
  win::GdiObject<HFONT> font_;
  int lineHeight_ = 16;
  bool ended_ = false;
};

}  // namespace kova::automation
