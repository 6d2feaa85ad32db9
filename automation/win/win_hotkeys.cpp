// Script hotkeys on Windows: RegisterHotKey on a message-only window of the
// thread that registers them (the engine's main thread: SETHOTKEY is one of
// the built-ins a worker hands over), so that WM_HOTKEY arrives while that
// thread handles its messages between statements.

#include <windows.h>

#include <map>

#include "automation/script_hotkeys.h"
#include "automation/win/win_windows.h"

namespace kova::automation {

namespace {

constexpr wchar_t kClass[] = L"KovaScriptHotkeys";

class WinHotkeySystem final : public HotkeySystem {
 public:
  bool registerHotkey(int32_t id, uint32_t vk, uint32_t mod, std::function<void()> onPress) override {
    HWND w = window();
    if (!w || !::RegisterHotKey(w, id, mod | MOD_NOREPEAT, vk)) return false;
    handlers()[id] = std::move(onPress);
    return true;
  }
  void unregisterHotkey(int32_t id) override {
    if (HWND w = existing()) ::UnregisterHotKey(w, id);
    handlers().erase(id);
  }

 private:
  // One window and handler table per thread: hotkeys belong to the thread
  // whose window registered them.
  static std::map<int32_t, std::function<void()>>& handlers() {
    thread_local std::map<int32_t, std::function<void()>> table;
    return table;
  }
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_HOTKEY) {
      auto& table = handlers();
      const auto it = table.find(static_cast<int32_t>(wp));
      if (it != table.end()) {
        // A copy: the handler may replace or remove its own entry.
        const std::function<void()> run = it->second;
        run();
      }
      return 0;
    }
    return ::DefWindowProcW(h, msg, wp, lp);
  }
  static HWND& slot() {
    thread_local HWND w = nullptr;
    return w;
  }
  static HWND existing() { return slot() && ::IsWindow(slot()) ? slot() : nullptr; }
  static HWND window() {
    if (HWND w = existing()) return w;
    registerWindowClass(kClass, &proc, nullptr, false);
    slot() = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                               nullptr);
    return slot();
  }
};

}  // namespace

HotkeySystem* hostHotkeySystem() {
  static WinHotkeySystem system;
  return &system;
}

}  // namespace kova::automation
