#pragma once
// The speech built-ins (speech.cpp): SPEAK, RECOSTATE and DICTATE. The
// rules live in automation/speech.h.

#include "builtins/builtin_call.h"

namespace kova {

void speakFn(BuiltinCall& c);
void recoStateFn(BuiltinCall& c);
void dictateFn(BuiltinCall& c);

}  // namespace kova
