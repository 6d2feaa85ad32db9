// FUKIDASI's balloon: a stay-on-top window that never takes the focus,
// shaped by a region (a rectangle with its tail), painted in its colours
// with a 2-pixel black outline along the region, see-through as asked
// (layered: a colour key for a clear background, an alpha for a
// translucent one). It is rebuilt only when a parameter changed and pushes
// itself and the main window to the top at every paint and once a second,
// but not over an open selection box. One per run; the run's end closes it.

#include <algorithm>

#include "automation/own_forms.h"
#include "automation/win/win_dialog_form.h"
#include "automation/win/win_dialogs.h"
#include "automation/win/win_windows.h"

namespace kova::automation {

namespace {

constexpr UINT_PTR kTopmostTimer = 1;

bool sameRequest(const BalloonRequest& a, const BalloonRequest& b) {
  return a.text == b.text && a.x == b.x && a.y == b.y && a.direction == b.direction &&
         a.fontName == b.fontName && a.style == b.style && a.font.english == b.font.english &&
         a.font.name == b.font.name && a.font.size == b.font.size;
}

// The state of the balloon a window shows (its user data).
WinDialogState* stateOf(HWND h) {
  return reinterpret_cast<WinDialogState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

void pushToTop(HWND balloon, const WinDialogState& state) {
  if (state.selectBoxesOpen > 0) return;
  constexpr UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SetWindowPos(balloon, HWND_TOPMOST, 0, 0, 0, 0, flags);
  HWND main = hwnd(ownForm(OwnForm::kMainWindow));
  if (main && IsWindow(main) && IsWindowVisible(main)) SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, flags);
}

void paint(HWND h, const WinDialogState& state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (state.balloonRequest) {
    const BalloonRequest& r = *state.balloonRequest;
    RECT client{};
    GetClientRect(h, &client);
    HBRUSH back = CreateSolidBrush(r.style.backColor);
    FillRect(dc, &client, back);
    DeleteObject(back);
    const BalloonShape& shape = state.balloonShape;
    HGDIOBJ oldFont = SelectObject(dc, state.balloonFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, r.style.textColor);
    RECT text{shape.textLeft, shape.textTop, client.right, client.bottom};
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(r.text.c_str()), static_cast<int>(r.text.size()), &text,
              DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    if (r.style.transparency != BalloonStyle::Transparency::kClearBackgroundNoOutline) {
      // Two pixels wide along the region's edge, inside it.
      std::vector<POINT> points;
      for (const BalloonPoint& p : shape.outline) points.push_back(POINT{p.x, p.y});
      if (HRGN outline = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING)) {
        FrameRgn(dc, outline, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
        DeleteObject(outline);
      }
    }
  }
  EndPaint(h, &ps);
  if (const WinDialogState* s = stateOf(h)) pushToTop(h, *s);
}

LRESULT CALLBACK balloonProcedure(HWND h, UINT message, WPARAM w, LPARAM l) {
  WinDialogState* state = stateOf(h);
  switch (message) {
    case WM_PAINT:
      if (state) {
        paint(h, *state);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (w == kTopmostTimer && state && state->balloonShown) pushToTop(h, *state);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      break;
  }
  return DefWindowProcW(h, message, w, l);
}

HWND makeBalloonWindow(WinDialogState& state) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerWindowClass(kBalloonClass, balloonProcedure, nullptr, false);
  HWND h = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kBalloonClass, L"", WS_POPUP,
                           0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  if (!h) return nullptr;
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  SetTimer(h, kTopmostTimer, 1000, nullptr);
  setOwnForm(OwnForm::kBalloon, reinterpret_cast<uintptr_t>(h));
  return h;
}

}  // namespace

void destroyBalloon(WinDialogState& state) {
  if (state.balloon) {
    if (ownForm(OwnForm::kBalloon) == reinterpret_cast<uintptr_t>(state.balloon))
      setOwnForm(OwnForm::kBalloon, 0);
    KillTimer(state.balloon, kTopmostTimer);
    SetWindowLongPtrW(state.balloon, GWLP_USERDATA, 0);
    DestroyWindow(state.balloon);
    state.balloon = nullptr;
  }
  if (state.balloonFont) {
    DeleteObject(state.balloonFont);
    state.balloonFont = nullptr;
  }
  state.balloonRequest.reset();
  state.balloonShown = false;
}

void showBalloon(RunContext& run, const BalloonRequest& request) {
  WinDialogState& state = dialogState(run);
  if (request.text.empty()) {
    // Hides a balloon there is; without one nothing happens.
    if (state.balloon && state.balloonShown) ShowWindow(state.balloon, SW_HIDE);
    state.balloonShown = false;
    if (state.balloonRequest) state.balloonRequest->text.clear();
    return;
  }
  if (state.balloon && state.balloonShown && state.balloonRequest &&
      sameRequest(*state.balloonRequest, request))
    return;
  if (!state.balloon) state.balloon = makeBalloonWindow(state);
  HWND h = state.balloon;
  if (!h) return;

  // The font: the dialog font, then the balloon's own name and size.
  DialogFont font = request.font;
  if (!request.fontName.empty()) font.name = request.fontName;
  if (request.style.fontSize > 0) font.size = request.style.fontSize;
  const bool keyed = request.style.transparency == BalloonStyle::Transparency::kClearBackground ||
                     request.style.transparency == BalloonStyle::Transparency::kClearBackgroundNoOutline;
  if (state.balloonFont) DeleteObject(state.balloonFont);
  state.balloonFont = createDialogFont(font);
  if (keyed && state.balloonFont) {
    // Smoothed edges would mix the text with the key colour into a fringe.
    LOGFONTW lf{};
    GetObjectW(state.balloonFont, sizeof lf, &lf);
    lf.lfQuality = NONANTIALIASED_QUALITY;
    DeleteObject(state.balloonFont);
    state.balloonFont = CreateFontIndirectW(&lf);
  }

  // Never larger than the desktop: the text is clipped instead.
  const RECT desktop = virtualDesktop();
  const SIZE text = measureText(state.balloonFont, request.text);
  const int maxTextWidth = std::max<int>(1, (desktop.right - desktop.left) - 40);
  const int maxTextHeight = std::max<int>(1, (desktop.bottom - desktop.top) - 40);
  const BalloonShape shape = balloonShape(std::min<int>(text.cx, maxTextWidth),
                                          std::min<int>(text.cy, maxTextHeight), request.direction);
  state.balloonRequest = request;
  state.balloonShape = shape;

  std::vector<POINT> points;
  for (const BalloonPoint& p : shape.outline) points.push_back(POINT{p.x, p.y});
  SetWindowPos(h, HWND_TOPMOST, request.x, request.y, shape.width, shape.height, SWP_NOACTIVATE);
  // The system owns the region from here on.
  SetWindowRgn(h, CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING), TRUE);
  // Layered only while something is to be seen through it.
  const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
  if (request.style.transparency == BalloonStyle::Transparency::kOpaque) {
    if (ex & WS_EX_LAYERED) SetWindowLongPtrW(h, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  } else {
    if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(h, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    if (request.style.transparency == BalloonStyle::Transparency::kTranslucent)
      SetLayeredWindowAttributes(h, 0, request.style.opacity, LWA_ALPHA);
    else
      SetLayeredWindowAttributes(h, request.style.colourKey, 255, LWA_COLORKEY);
  }
  ShowWindow(h, SW_SHOWNOACTIVATE);
  state.balloonShown = true;
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
}

}  // namespace kova::automation
