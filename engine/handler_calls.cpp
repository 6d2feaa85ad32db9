// Procedures the run does not call itself: a script hotkey's (SETHOTKEY)
// and, later, a COM event's. They run on the main thread inside its
// message handling, re-entrantly, between or inside the main script's
// statements, in scopes of their own.

#include "engine/compiled_statement.h"
#include "engine/run_messages.h"
#include "engine/uxscr.h"

namespace kova {

bool TUScript::procedureExists(const u16& upperName, THensuFmt& scope, u16& module) {
  module = scope.moduleName;
  int kind = 0;
  return findFunction(upperName, scope, module, false, kind) >= 0;
}

bool TUScript::runHandlerProcedure(const u16& upperName, std::vector<std::pair<u16, Value>> locals) {
  // A run that is stopping (an error, a stop request) starts nothing new.
  if (stopFlag || stopRequest > 0) return false;
  u16 module;
  int kind = 0;
  const int headerLine = findFunction(upperName, globals_, module, false, kind);
  if (headerLine < 0 || headerLine >= static_cast<int>(program.statementKind.size())) return false;
  const CompiledStatement& header = headerStatement(headerLine);
  THensuFmt scope;
  scope.serial = scopeSerial_.fetch_add(1, std::memory_order_relaxed) + 1;
  scope.startLine = headerLine;
  const int known = header.procedureLength.load(std::memory_order_relaxed);
  scope.count = known >= 0 ? known : procedureLengthAt(headerLine);
  scope.moduleName = module;
  for (auto& [name, value] : locals) scope.variables.addUpperCased(name, Variable{{}, ValueRow(std::move(value))});
  if (kind == 1) scope.variables.addUpperCased(u"RESULT", Variable{{}, ValueRow(Value::integer(0))});
  scope.offset = 1;
  try {
    while (runStatement(scope, scope.count)) {
    }
  } catch (const std::exception& ex) {
    report(internalFailure(u"KansuCall:", ex), &scope);
  }
  return true;
}

bool TUScript::runHotkey(const u16& upperName, int32_t vk, int32_t mod) {
  return runHandlerProcedure(upperName, {{u"HOTKEY_VK", Value::integer(vk)}, {u"HOTKEY_MOD", Value::integer(mod)}});
}

}  // namespace kova
