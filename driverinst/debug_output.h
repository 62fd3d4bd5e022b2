// Pellion's diagnostics: texts for the debugger output, sent as they stand.
#pragma once

#include "platform/win/types.h"

namespace pellion {

void Debug(const char* text);
void DebugF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The platform's text for an error code (nothing when it has none).
void DebugErrorText(win::DWORD code);

}  // namespace pellion
