// POPUPMENU: a pop-up menu from the entries of popupEntries(), owned by a
// small window of the run's (the menu answers a window of the calling
// thread). The menu is built again only when the items change. While it is
// open a timer closes it when the run is stopping.

#include <algorithm>

#include "automation/win/win_dialogs.h"
#include "automation/win/win_windows.h"
#include "engine/run_context.h"

namespace kova::automation {

namespace {

constexpr const wchar_t* kOwnerClass = L"KOVA.POPUPMENU.OWNER";
constexpr UINT_PTR kStopTimer = 1;

LRESULT CALLBACK ownerProcedure(HWND h, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_TIMER && w == kStopTimer) {
    auto* run = reinterpret_cast<RunContext*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (run && run->stopping()) EndMenu();
    return 0;
  }
  return DefWindowProcW(h, message, w, l);
}

HWND makeOwner() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerWindowClass(kOwnerClass, ownerProcedure, nullptr, false);
  return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, instance, nullptr);
}

HMENU buildMenu(const std::vector<u16>& items) {
  const std::vector<PopupEntry> entries = popupEntries(items);
  std::vector<HMENU> open{CreatePopupMenu()};
  for (const PopupEntry& e : entries) {
    open.resize(static_cast<size_t>(e.depth) + 1);
    HMENU into = open.back();
    const wchar_t* text = reinterpret_cast<const wchar_t*>(e.text.c_str());
    if (e.opensSubmenu) {
      HMENU sub = CreatePopupMenu();
      AppendMenuW(into, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text);
      open.push_back(sub);
    } else {
      // Command 0 means "nothing chosen": an entry's command is its index + 1.
      AppendMenuW(into, MF_STRING, static_cast<UINT_PTR>(e.index) + 1, text);
    }
  }
  return open.front();
}

}  // namespace

int64_t showPopupMenu(RunContext& run, const PopupMenuRequest& request) {
  if (request.items.empty()) return -1;
  WinDialogState& state = dialogState(run);
  if (!state.menu || state.menuItems != request.items) {
    if (state.menu) DestroyMenu(state.menu);
    state.menu = buildMenu(request.items);
    state.menuItems = request.items;
  }
  if (!state.menuOwner) state.menuOwner = makeOwner();
  if (!state.menu || !state.menuOwner) return -1;
  POINT at{};
  if (request.position) {
    at = POINT{request.position->x, request.position->y};
  } else {
    GetCursorPos(&at);
  }
  SetWindowLongPtrW(state.menuOwner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&run));
  // A menu closes on a click elsewhere only when its owner is the
  // foreground window; the null message afterwards lets it close at once.
  SetWindowPos(state.menuOwner, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetForegroundWindow(state.menuOwner);
  SetTimer(state.menuOwner, kStopTimer, 100, nullptr);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(state.menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y,
                     0, state.menuOwner, nullptr));
  KillTimer(state.menuOwner, kStopTimer);
  PostMessageW(state.menuOwner, WM_NULL, 0, 0);
  ShowWindow(state.menuOwner, SW_HIDE);
  SetWindowLongPtrW(state.menuOwner, GWLP_USERDATA, 0);
  // Let what the choice set off arrive.
  for (int i = 0; i < 10; ++i) {
    Sleep(10);
    run.pumpMessages(10);
  }
  return chosen == 0 ? -1 : static_cast<int64_t>(chosen) - 1;
}

}  // namespace kova::automation
