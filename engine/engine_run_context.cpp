/*
 * Implements the engine's RunContext by forwarding each call to the wrapped TUScript, its host or
 * its platform. The automation state and the template cache live in engine fields typed as
 * TUScript::RunState. Each one is therefore wrapped in an AutomationHolder and unwrapped with
 * dynamic_cast. The template cache is built lazily under templateCacheLock, and the factory runs
 * only while no cache is held.
 */
#include "engine/engine_run_context.h"

#include "engine/uxscr.h"

namespace kova {

namespace {

// The engine keeps per-run state of higher layers as TUScript::RunState
// (endRun drops it); the automation state rides in it inside this holder,
// so that the engine needs to know nothing about the automation types.
struct AutomationHolder final : TUScript::RunState {
  explicit AutomationHolder(std::unique_ptr<RunContext::RunState> s) : state(std::move(s)) {}
  std::unique_ptr<RunContext::RunState> state;
};

}  // namespace

Platform& EngineRunContext::platform() { return engine_.platform(); }

void EngineRunContext::pumpMessages(int rounds) { engine_.pumpMessages(rounds); }

void EngineRunContext::waitPumping(int rounds) { engine_.waitPumping(rounds); }

bool EngineRunContext::stopRequested() { return engine_.stopRequest.load() > 0; }

// stopFlag is set by errors and leaveRun, while stopRequest is raised by stop requests, EXITEXIT
// and endRun.
bool EngineRunContext::stopping() { return engine_.stopFlag || stopRequested(); }

std::vector<u16>& EngineRunContext::heldInputs() { return engine_.heldInputs; }

RunContext::RunState* EngineRunContext::automationState() {
  // An empty slot yields null.
  auto* holder = dynamic_cast<AutomationHolder*>(engine_.automationState.get());
  return holder ? holder->state.get() : nullptr;
}

RunContext::RunState& EngineRunContext::adoptAutomationState(std::unique_ptr<RunState> state) {
  // The reference is taken before the move empties state; the object itself stays put, now owned
  // by the holder.
  RunState& adopted = *state;
  engine_.automationState = std::make_unique<AutomationHolder>(std::move(state));
  return adopted;
}

RunContext::RunState& EngineRunContext::templateCache(std::unique_ptr<RunState> (*make)()) {
  std::lock_guard<std::mutex> guard(engine_.templateCacheLock);
  // The lock makes concurrent callers share one cache instead of each installing its own.
  auto* holder = dynamic_cast<AutomationHolder*>(engine_.templateCache.get());
  if (!holder) {
    engine_.templateCache = std::make_unique<AutomationHolder>(make());
    holder = static_cast<AutomationHolder*>(engine_.templateCache.get());
  }
  return *holder->state;
}

u16 EngineRunContext::readSetting(const u16& section, const u16& key) {
  return engine_.host().readSetting(section, key);
}

void EngineRunContext::unregisterHotkeysForKey(int32_t key) { engine_.host().unregisterHotkeysForKey(key); }

void EngineRunContext::reregisterHotkeys() { engine_.host().reregisterHotkeys(); }

bool EngineRunContext::oldBusyOption() { return engine_.program.options.oldBusy; }

uint64_t EngineRunContext::mainThreadId() { return engine_.mainThreadId; }

bool EngineRunContext::takeStickyButton(uint32_t button) {
  // fetch_and clears the bits atomically and returns the old mask, so a press recorded by
  // pumpMessages is taken once. For example, mask 0b101 and button 0b001 leave 0b100 and return
  // true, and a second call returns false.
  return (engine_.stickyButtons.fetch_and(~button) & button) != 0;
}

int32_t EngineRunContext::statementElapsedMs() { return engine_.statementElapsedMs(); }

}  // namespace kova
