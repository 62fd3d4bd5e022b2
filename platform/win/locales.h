// The ANSI code page Windows gives each language: 932 Japanese, 936
// simplified Chinese, 949 Korean, 950 traditional Chinese, 1250 Central
// European, 1251 Cyrillic, 1253 Greek, 1254 Turkish, 1255 Hebrew, 1256
// Arabic, 1257 Baltic, 1258 Vietnamese, 874 Thai, 1252 every other.
#pragma once

#include "platform/win/types.h"

namespace win {

UINT AnsiCodePageOf(LANGID language);
// A code page the kit can convert and compare names in.
bool IsKnownAnsiCodePage(UINT codePage);

}  // namespace win
