/*
 * Writes diagnostic texts to the debugger output: plain, printf-formatted, or the platform's
 * message for an error code.
 */
#include "driverinst/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/win/messages.h"
#include "platform/win/system.h"

namespace pellion {

void Debug(const char* text) { win::OutputDebugStringA(text ? text : ""); }

void DebugF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // A first call with a null buffer measures the text; it uses a copy because a va_list can be
  // consumed only once.
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // size()+1 lets vsnprintf put its terminator in the string's own terminating slot.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  win::OutputDebugStringA(text.c_str());
}

void DebugErrorText(win::DWORD code) {
  char text[512];
  if (win::FormatMessageA(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                          sizeof text, nullptr))
    win::OutputDebugStringA(text);
}

}  // namespace pellion
