#include "automation/script_hotkeys.h"

namespace kova::automation {

ScriptHotkeys::~ScriptHotkeys() {
  for (size_t i = 0; i < registered_.size(); ++i)
    if (registered_[i]) system_.unregisterHotkey(static_cast<int32_t>(i));
}

size_t ScriptHotkeys::take(uint32_t vk, uint32_t mod) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].vk != vk || entries_[i].mod != mod) continue;
    if (registered_[i]) system_.unregisterHotkey(static_cast<int32_t>(i));
    registered_[i] = false;
    entries_[i].procedure.clear();
    entries_[i].module.clear();
    return i;
  }
  entries_.push_back({vk, mod, {}, {}});
  registered_.push_back(false);
  return entries_.size() - 1;
}

bool ScriptHotkeys::assign(size_t index, const u16& procedure, const u16& module,
                           std::function<void(const HotkeyEntry&)> run) {
  HotkeyEntry& e = entries_[index];
  e.procedure = procedure;
  e.module = module;
  // The handler reads the entry when the key is pressed: a later SETHOTKEY
  // of the same combination has replaced or cleared it by then.
  const bool ok = system_.registerHotkey(static_cast<int32_t>(index), e.vk, e.mod, [this, index, run] {
    if (index < entries_.size() && !entries_[index].procedure.empty()) run(entries_[index]);
  });
  registered_[index] = ok;
  if (!ok) e.procedure.clear(), e.module.clear();
  return ok;
}

}  // namespace kova::automation
