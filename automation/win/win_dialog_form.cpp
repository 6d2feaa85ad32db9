/*
 * Builds dialogs in code. Free helpers make the dialog font, measure text and find the screen
 * areas, and DialogForm ties a top-most window of its own class to that font. A caller constructs
 * the form, adds controls with add, sizes and places it with setClientSizeAndPlace, then calls
 * runModal. runModal pumps the thread's messages until end() is called, the run stops or a quit
 * request arrives. The window procedure finds its form through the window's user data, stored at
 * WM_NCCREATE from the creation parameter, and offers each message to the form's handler before
 * the defaults.
 */
#include "automation/win/win_dialog_form.h"

#include <algorithm>

#include "automation/input.h"
#include "automation/own_forms.h"
#include "automation/win/win_windows.h"
#include "automation/window_system.h"
#include "engine/run_context.h"

namespace kova::automation {

namespace {

// Only a reinterpretation of the 16-bit units, so the text ends where the view's buffer is
// terminated; callers copy a view into a u16 before passing it to a call that reads up to the
// terminator.
const wchar_t* wide(u16v s) { return reinterpret_cast<const wchar_t*>(s.data()); }

// A stored handle whose window has since been destroyed counts as none.
HWND ownWindow(OwnForm form) {
  HWND h = hwnd(ownForm(form));
  return h && IsWindow(h) ? h : nullptr;
}

}  // namespace

HFONT createDialogFont(const DialogFont& font, bool underline) {
  // The system's dialog font: in a Japanese system one with Japanese
  // letters (the message font may lack them, as Wine's Tahoma does).
  LOGFONTW lf{};
  // Starting from the stock GUI font keeps its weight, charset and height wherever the request
  // leaves them unset.
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  if (font.english) lstrcpynW(lf.lfFaceName, L"Times New Roman", LF_FACESIZE);
  if (!font.name.empty()) {
    // Cut to LF_FACESIZE - 1 units, so that the name and its terminator fit the face array.
    const u16 name = font.name.substr(0, LF_FACESIZE - 1);
    lstrcpynW(lf.lfFaceName, wide(name), LF_FACESIZE);
  }
  if (font.size > 0) {
    HDC screen = GetDC(nullptr);
    // Points become pixels with the size capped at 200: 12 points at 96 dpi gives -MulDiv(12, 96,
    // 72) = -16. The minus asks for that character height rather than the cell height.
    lf.lfHeight = -MulDiv(std::min(font.size, 200), GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
  }
  lf.lfUnderline = underline ? TRUE : FALSE;
  return CreateFontIndirectW(&lf);
}

// DT_CALCRECT only computes the rectangle. Without wrapping, the right edge starts at 0 and
// DrawText widens it to the longest line. Empty text keeps the width at the wrap width (or 0) and
// takes one line's height from the font metrics, so an empty label still has a line.
SIZE measureText(HFONT font, u16v text, int wrapWidth) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, std::max(wrapWidth, 0), 0};
  const u16 t(text);
  if (t.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    r.bottom = tm.tmHeight;
  } else {
    DrawTextW(dc, wide(t), static_cast<int>(t.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP | (wrapWidth > 0 ? DT_WORDBREAK : 0));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT mainScreenWorkArea() {
  HWND main = ownWindow(OwnForm::kMainWindow);
  HMONITOR monitor = main ? MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // When the monitor's info cannot be read, the primary screen's work area stands in.
  if (!GetMonitorInfoW(monitor, &info)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  return info.rcWork;
}

RECT virtualDesktop() {
  // The box spanning all monitors; its left and top are negative when a monitor lies left of or
  // above the primary one.
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// `common` is kept by reference, so it must outlive the form (setClientSizeAndPlace reads its
// position). `this` goes in as the creation parameter for the procedure to bind. The window starts
// hidden at 100 x 100 until it is sized and placed. lineHeight_ stays 16 when the metrics cannot
// be read.
DialogForm::DialogForm(const wchar_t* className, const DialogCommon& common) : common_(common) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerWindowClass(className, procedure, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                      true);
  font_.reset(createDialogFont(common.font));
  TEXTMETRICW tm{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_.get());
  if (GetTextMetricsW(dc, &tm)) lineHeight_ = tm.tmHeight;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Owned by the engine's own form (the log window) where there is one, so
  // that the dialog stays above it.
  HWND owner = ownWindow(OwnForm::kLogWindow);
  window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, className,
                            wide(common.caption), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0,
                            100, 100, owner, nullptr, instance, this);
}

DialogForm::~DialogForm() {
  if (window_) DestroyWindow(window_);
}

// The id travels in the menu parameter and becomes the control's identifier, which its WM_COMMAND
// notices carry.
HWND DialogForm::add(const wchar_t* cls, u16v text, DWORD style, int x, int y, int width, int height, int id,
                     DWORD exStyle) {
  const u16 t(text);
  HWND h =
      CreateWindowExW(exStyle, cls, wide(t), WS_CHILD | WS_VISIBLE | style, x, y, width, height, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (h && font_) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return h;
}

SIZE DialogForm::maxClientSize() const {
  const RECT work = mainScreenWorkArea();
  RECT frame{0, 0, 0, 0};
  // Adjusting an empty rectangle yields just the caption and border extents, which are taken off
  // the work area; at least 100 x 60 is left either way.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)));
  return SIZE{std::max<LONG>(100, (work.right - work.left) - (frame.right - frame.left)),
              std::max<LONG>(60, (work.bottom - work.top) - (frame.bottom - frame.top))};
}

void DialogForm::setClientSizeAndPlace(int width, int height) {
  const SIZE most = maxClientSize();
  RECT frame{0, 0, std::min<LONG>(width, most.cx), std::min<LONG>(height, most.cy)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)));
  // The requested client size, capped, grown by the frame into the outer size.
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  int x = 0, y = 0;
  if (common_.position) {
    const RECT d = virtualDesktop();
    const DialogPoint p = clampHalfOnDesktop(common_.position->x, common_.position->y, w, h,
                                             ScreenArea{d.left, d.top, d.right, d.bottom});
    x = p.x;
    y = p.y;
  } else {
    const RECT work = mainScreenWorkArea();
    // Centred on the work area: a 1920-wide area at left 0 and a 400-wide window give x = 760.
    x = work.left + ((work.right - work.left) - w) / 2;
    y = work.top + ((work.bottom - work.top) - h) / 2;
  }
  SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Order matters: the lock is lifted before showing and restored after hiding. ended_ is never
// cleared, so a form that has ended returns true at once if run again.
bool DialogForm::runModal(RunContext& run, HWND focus) {
  if (!window_) return false;
  InputSystem* in = hostInputSystem();
  if (in) liftLockForWait(run, *in);
  WindowSystem* ws = hostWindowSystem();
  // The main window comes forward first (without force), so that the
  // program is in front when its dialog appears.
  if (HWND main = ownWindow(OwnForm::kMainWindow); main && IsWindowVisible(main) && ws)
    ws->activate(reinterpret_cast<uintptr_t>(main), false);
  ShowWindow(window_, SW_SHOW);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (ws) ws->activate(reinterpret_cast<uintptr_t>(window_), false);
  if (focus) SetFocus(focus);
  bool stopped = false;
  while (!ended_) {
    if (run.stopping()) {
      stopped = true;
      break;
    }
    MSG msg;
    // All pending messages are drained before the stop flag is checked again.
    while (!ended_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit request belongs to the program's own loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        stopped = true;
        ended_ = true;
        break;
      }
      // IsDialogMessageW gives Tab navigation and Enter/Escape as default and cancel commands.
      if (!IsDialogMessageW(window_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    // Sleeps up to 50 ms or until input arrives, so a stopping run is noticed promptly without
    // spinning.
    if (!ended_) MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  ShowWindow(window_, SW_HIDE);
  if (in) restoreLockAfterWait(run, *in);
  return !stopped;
}

LRESULT CALLBACK DialogForm::procedure(HWND h, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<DialogForm*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  // While CreateWindowExW is still running, window_ is null, so the handler sees no creation-time
  // messages; neither does any window whose user data points elsewhere.
  if (self && self->window_ == h && self->handler) {
    if (std::optional<LRESULT> r = self->handler(message, w, l)) return *r;
  }
  switch (message) {
    case DM_GETDEFID:
      // Enter presses this id; 0 answers that there is no default button.
      return self && self->defaultId ? MAKELRESULT(self->defaultId, DC_HASDEFID) : 0;
    case WM_CLOSE:
      // The close box answers as Escape does.
      PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
      return 0;
    default:
      return DefWindowProcW(h, message, w, l);
  }
}

}  // namespace kova::automation
