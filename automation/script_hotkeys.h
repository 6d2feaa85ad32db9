#pragma once
// Script hotkeys (SETHOTKEY): a table of key combinations, each with the
// procedure it runs, registered with the system under the entry's index.
// The table belongs to a run (AutomationState::hotkeys): its end
// unregisters every hotkey. The rules are portable; the registration goes
// through HotkeySystem, which the Windows build implements with a hidden
// message-only window on the main thread (automation/win/win_hotkeys.cpp)
// and the native build lacks.

#include <cstdint>
#include <functional>
#include <vector>

#include "util/u16.h"

namespace kova::automation {

class HotkeySystem {
 public:
  virtual ~HotkeySystem() = default;
  // Registers `vk` with the modifiers `mod` (MOD_ALT 1, MOD_CONTROL 2,
  // MOD_SHIFT 4, MOD_WIN 8) under `id`; `onPress` runs on the registering
  // thread while it handles its messages. False when the system refused
  // (taken by another program, a bad key).
  virtual bool registerHotkey(int32_t id, uint32_t vk, uint32_t mod, std::function<void()> onPress) = 0;
  virtual void unregisterHotkey(int32_t id) = 0;
};

// The implementation of this build; null where there are no hotkeys.
HotkeySystem* hostHotkeySystem();

struct HotkeyEntry {
  uint32_t vk = 0;
  uint32_t mod = 0;
  u16 procedure;  // upper case; empty: the entry is free
  u16 module;
};

class ScriptHotkeys {
 public:
  explicit ScriptHotkeys(HotkeySystem& system) : system_(system) {}
  ~ScriptHotkeys();
  ScriptHotkeys(const ScriptHotkeys&) = delete;
  ScriptHotkeys& operator=(const ScriptHotkeys&) = delete;

  // The entry of (vk, mod): an existing one is unregistered and its
  // procedure cleared, else a free entry is appended. Returns its index.
  size_t take(uint32_t vk, uint32_t mod);
  // Gives entry `index` its procedure and registers it; `run` is called
  // with the entry when the combination is pressed. False when the system
  // refused (the entry stays free).
  bool assign(size_t index, const u16& procedure, const u16& module, std::function<void(const HotkeyEntry&)> run);
  const std::vector<HotkeyEntry>& entries() const { return entries_; }

 private:
  HotkeySystem& system_;
  std::vector<HotkeyEntry> entries_;
  std::vector<bool> registered_;
};

}  // namespace kova::automation
