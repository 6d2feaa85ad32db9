#pragma once
// The script hotkey built-in (hotkeys.cpp).

#include "builtins/builtin_call.h"

namespace kova {

// SETHOTKEY(key code, modifiers, procedure name): TRUE when the hotkey is
// set (or, with an empty name, removed).
void setHotkeyFn(BuiltinCall& c);

}  // namespace kova
