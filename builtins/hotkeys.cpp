// SETHOTKEY: the table and its registration are automation/script_hotkeys.h;
// here the procedure is looked up and the messages made. The native build
// has no hotkeys ("not available on this platform").

#include "automation/script_hotkeys.h"
#include "automation/window_ids.h"
#include "builtins/automation_messages.h"
#include "builtins/hotkey_functions.h"
#include "engine/messages.h"

namespace kova {

namespace {

constexpr Msg kNoSuchProcedure{u"指定関数がありません:%s", u"%s:No specified function"};

}  // namespace

void setHotkeyFn(BuiltinCall& c) {
  automation::HotkeySystem* system = automation::hostHotkeySystem();
  if (!system) {
    c.fail(kova::text(kNotOnThisPlatform, c.name()));
    return;
  }
  const auto vk = static_cast<uint32_t>(c.integer(0));
  const auto mod = static_cast<uint32_t>(c.integer(1));
  c.result = c.falseValue();
  if (vk == 0 && mod == 0) return;
  automation::AutomationState& state = automation::automationState(c.runContext());
  if (!state.hotkeys) state.hotkeys = std::make_unique<automation::ScriptHotkeys>(*system);
  const size_t index = state.hotkeys->take(vk, mod);
  const u16 name = upperFull(trimCtl(c.str(2)));
  if (name.empty()) {
    c.result = c.trueValue();
    return;
  }
  u16 module;
  if (!c.procedureExists(name, module)) {
    c.fail(kova::text(kNoSuchProcedure, name));
    return;
  }
  const auto run = c.hotkeyRunner();
  const bool ok = state.hotkeys->assign(index, name, module, [run](const automation::HotkeyEntry& e) {
    run(e.procedure, static_cast<int32_t>(e.vk), static_cast<int32_t>(e.mod));
  });
  c.result = c.truth(ok);
}

}  // namespace kova
