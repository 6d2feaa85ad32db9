#pragma once
// Layout rules a window of the program's own can be checked against on a
// real desktop (Windows build only): the window lies on the virtual
// desktop, every visible control lies inside its parent's client area, and
// every caption of a button, check box, radio button, group box or static
// text fits its control in the control's own font. The window must belong
// to the calling process (fonts are measured with the control's HFONT).

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

namespace kova::testing {

inline std::string narrowOf(const std::wstring& w) {
  if (w.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

inline std::wstring windowTextOf(HWND h) {
  const int length = GetWindowTextLengthW(h);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), length + 1)));
  return text;
}

inline std::string describe(HWND h) {
  wchar_t cls[64]{};
  GetClassNameW(h, cls, 64);
  return narrowOf(cls) + " \"" + narrowOf(windowTextOf(h)) + "\"";
}

// The size `text` takes in `h`'s font: one line, or broken into lines of
// at most `wrapWidth` pixels when that is above 0. '&' marks are drawn as
// underlines, as controls draw them.
inline SIZE textExtent(HWND h, const std::wstring& text, int wrapWidth) {
  HDC dc = GetDC(h);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_NOCLIP | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The problems found, one sentence each; empty when the layout holds.
inline std::vector<std::string> layoutProblems(HWND top) {
  std::vector<std::string> problems;
  RECT frame{};
  GetWindowRect(top, &frame);
  const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  if (frame.left < desktop.left || frame.top < desktop.top || frame.right > desktop.right ||
      frame.bottom > desktop.bottom)
    problems.push_back(describe(top) + " is not wholly on the desktop");

  struct Walk {
    std::vector<std::string>* problems;
  } walk{&problems};
  EnumChildWindows(
      top,
      [](HWND h, LPARAM l) -> BOOL {
        auto& out = *reinterpret_cast<Walk*>(l)->problems;
        if (!IsWindowVisible(h)) return TRUE;
        HWND parent = GetParent(h);
        RECT client{}, own{};
        GetClientRect(parent, &client);
        GetWindowRect(h, &own);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
        if (own.left < client.left || own.top < client.top || own.right > client.right ||
            own.bottom > client.bottom)
          out.push_back(describe(h) + " reaches outside its parent's client area");

        wchar_t cls[32]{};
        GetClassNameW(h, cls, 32);
        const std::wstring text = windowTextOf(h);
        if (text.empty()) return TRUE;
        const LONG style = GetWindowLongW(h, GWL_STYLE);
        const int width = own.right - own.left, height = own.bottom - own.top;
        if (lstrcmpiW(cls, L"Button") == 0) {
          const LONG kind = style & BS_TYPEMASK;
          const SIZE need = textExtent(h, text, 0);
          int room = width - 6;  // a push button's border and focus frame
          if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
              kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
            room = width - GetSystemMetrics(SM_CXMENUCHECK) - 4;
          else if (kind == BS_GROUPBOX)
            room = width - 16;
          if (need.cx > room || need.cy > height)
            out.push_back(describe(h) + " does not fit its caption (" + std::to_string(need.cx) + "x" +
                          std::to_string(need.cy) + " in " + std::to_string(width) + "x" +
                          std::to_string(height) + ")");
        } else if (lstrcmpiW(cls, L"Static") == 0 && (style & SS_TYPEMASK) <= SS_RIGHT &&
                   !(style & SS_NOTIFY)) {
          // (A clickable text laid over a label, a link, is cut on purpose:
          // the label beneath shows the same letters.)
          const SIZE need = textExtent(h, text, width);
          if (need.cx > width || need.cy > height)
            out.push_back(describe(h) + " does not fit its text (" + std::to_string(need.cx) + "x" +
                          std::to_string(need.cy) + " in " + std::to_string(width) + "x" +
                          std::to_string(height) + ")");
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return problems;
}

}  // namespace kova::testing

#endif  // _WIN32
