// The system's texts for its error codes, as FormatMessageA gives them
// (English, each ending in CR LF).
#pragma once

#include <cstdarg>

#include "platform/win/types.h"

namespace win {

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Only FORMAT_MESSAGE_FROM_SYSTEM with FORMAT_MESSAGE_IGNORE_INSERTS into
// the caller's buffer. The text's length, or 0 (ERROR_MR_MID_NOT_FOUND for
// a code without a text, ERROR_INSUFFICIENT_BUFFER).
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);

}  // namespace win
