#pragma once
// Small helpers the Windows side of automation shares.

#include <windows.h>

#include <cstdint>

#include "automation/window_search.h"

namespace kova::automation {

inline HWND hwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }

// Whether the window's thread handles messages: it answers a null message
// within a second, or at once is known to hang (no message handled for 5
// s). A window that does not answer would stall this thread in anything
// sent to it (activation, accessibility requests) until it wakes up.
inline bool answers(HWND h) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored) != 0;
}

// Registers a window class of this program once (later calls find it):
// the arrow cursor, `background` (null: none), the program's icon when
// `withIcon`.
inline void registerWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, bool withIcon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, name, &wc)) return;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  if (withIcon) wc.hIcon = LoadIconW(instance, L"MAINICON");
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

}  // namespace kova::automation
