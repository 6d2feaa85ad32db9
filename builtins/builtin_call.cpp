// The operations a built-in has on the running script, each forwarded to
// the engine's public interface. This file is the one place in builtins/
// that touches the engine and the caller's scope.

#include "builtins/builtin_call.h"

#include "engine/messages.h"
#include "engine/named_constants.h"
#include "engine/run_messages.h"

namespace kova {

// Returned by str() for every index at or past args.size(); being a namespace-scope object, the
// reference str() hands out stays valid after the call ends.
const u16 kOmittedArgumentText;

// Uses the expression tree prepared for a by-reference argument; any other argument, and an index
// past args, has no tree, so its text form from str(i) is evaluated instead, in the caller's scope
// either way.
std::optional<Value> BuiltinCall::evaluateRaw(int i) {
  const ParsedExpression* tree =
      static_cast<size_t>(i) < args.size() ? args[static_cast<size_t>(i)].tree : nullptr;
  return tree ? engine_.evaluateParsed(*tree, scope_) : engine_.evaluate(str(i), scope_);
}

std::optional<Value> BuiltinCall::evaluate(u16v text) { return engine_.evaluate(text, scope_); }

std::optional<Value> BuiltinCall::evaluateTree(const ParsedExpression& tree) {
  return engine_.evaluateParsed(tree, scope_);
}

double BuiltinCall::namedConstant(const u16& upperName) { return constantValue(engine_, upperName); }

Variable* BuiltinCall::variableNamed(const u16& upperName) {
  // The lock is taken once per call: a second lookup finds it owned and keeps it, whereas
  // assigning a fresh lock over a held one would release and retake it.
  if (!sharedHeld_.owns_lock()) sharedHeld_ = engine_.lockShared();
  return engine_.variableNamed(upperName, scope_);
}

std::shared_ptr<TSZHash> BuiltinCall::hashTableNamed(const u16& name) {
  if (!sharedHeld_.owns_lock()) sharedHeld_ = engine_.lockShared();
  return engine_.hashTableNamed(name, scope_);
}

void BuiltinCall::putVariable(u16v name, const Value& value) { engine_.putValue(name, value, scope_); }

void BuiltinCall::putGlobal(u16v name, const Value& value) { engine_.putValue(name, value, engine_.globalScope()); }

void BuiltinCall::fail(const u16& message, bool catchable) {
  // Releasing before the report ends the window in which pointers from variableNamed may be used;
  // a later lookup in the same call takes the lock again.
  if (sharedHeld_.owns_lock()) sharedHeld_.unlock();
  engine_.report(message, &scope_, false, catchable);
}

void BuiltinCall::unavailable() { fail(kova::text(rm::kNotAvailableYet, name())); }

void BuiltinCall::warn(const u16& message) {
  if (sharedHeld_.owns_lock()) sharedHeld_.unlock();
  engine_.warn(message, &scope_);
}

void BuiltinCall::logNotice(const u16& message) { engine_.logLine(message); }

bool BuiltinCall::stopped() const { return engine_.stopFlag; }

bool BuiltinCall::suppressingErrors() const { return engine_.suppressErrors > 0; }

// Only stopRequest is read through load(); stopped() and suppressingErrors() each cover just one
// of these three conditions.
bool BuiltinCall::stopping() const {
  return engine_.stopFlag || engine_.stopRequest.load() > 0 || engine_.suppressErrors > 0;
}

void BuiltinCall::leaveRun() { engine_.leaveRun(scope_); }

const ScriptOptions& BuiltinCall::options() const { return engine_.program.options; }

const Value& BuiltinCall::trueValue() const { return engine_.trueValue; }

const Value& BuiltinCall::falseValue() const { return engine_.falseValue; }

void BuiltinCall::markByteResult() { engine_.byteResultProduced = true; }

void BuiltinCall::setTimeStamp(double stamp) { scope_.timeStamp = stamp; }

void BuiltinCall::setImagePosition(int32_t x, int32_t y) {
  scope_.imgX = x;
  scope_.imgY = y;
}

void BuiltinCall::keepFpControlWord(uint16_t found, uint16_t word) {
  // Only the first call of a run that finds a nonzero word records it: a second SET8087CW leaves
  // fpControlBeforeRun as it is and replaces only savedFpControlWord.
  if (!engine_.fpControlBeforeRun) engine_.fpControlBeforeRun = found;
  engine_.savedFpControlWord = word;
}

bool BuiltinCall::onMainThread() { return engine_.onMainThreadNow(); }

void BuiltinCall::handOverToMainThread(const std::function<void()>& routine) { engine_.onMainThread(routine); }

bool BuiltinCall::procedureExists(const u16& upperName, u16& module) {
  return engine_.procedureExists(upperName, scope_, module);
}

std::function<void(const u16&, int32_t, int32_t)> BuiltinCall::hotkeyRunner() {
  // The lambda captures the engine, not this call, so the runner stays usable after the
  // BuiltinCall is gone.
  TUScript* engine = &engine_;
  return [engine](const u16& name, int32_t vk, int32_t mod) { engine->runHotkey(name, vk, mod); };
}

void BuiltinCall::releaseSharedState() {
  if (sharedHeld_.owns_lock()) sharedHeld_.unlock();
}

void BuiltinCall::pumpMessages(int rounds) { engine_.pumpMessages(rounds); }

u16 BuiltinCall::expandEscapes(u16v text) const { return engine_.expandEscapes(text); }

u16v BuiltinCall::statementText() const {
  const int line = scope_.currentLine();
  // A negative line, as outside a statement, or one past the prepared texts gives an empty view;
  // otherwise the view points into the program's stored text.
  if (line < 0 || line >= static_cast<int>(engine_.program.statementText.size())) return {};
  return engine_.program.statementText[static_cast<size_t>(line)];
}

std::unique_ptr<TUScript::RunState>& BuiltinCall::fileTableSlot() { return engine_.fileState; }

RunContext& BuiltinCall::runContext() { return engine_.runContext(); }

Platform& BuiltinCall::platform() { return engine_.platform(); }

EngineHost& BuiltinCall::host() { return engine_.host(); }

void notAvailableYet(BuiltinCall& call) { call.unavailable(); }

}  // namespace kova
