#pragma once
// The image built-ins (images.cpp): PEEKCOLOR, CHKIMG and SAVEIMG. The
// rules live in automation/screen_images.h.

#include "builtins/builtin_call.h"

namespace kova {

void peekColorFn(BuiltinCall& c);
void chkImgFn(BuiltinCall& c);
void saveImgFn(BuiltinCall& c);

}  // namespace kova
