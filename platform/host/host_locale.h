// The language and ANSI code page Windows would give a user of the host's
// locale (the code page by language, as win/locales.h has it).
#pragma once

#include <string>

#include "platform/win/types.h"

namespace host {

struct WindowsLocale {
  win::LANGID langId = 0x0409;
  win::UINT codePage = 1252;
};

// From a POSIX locale name ("ja_JP.UTF-8", "zh_TW", "sr_RS@latin", "C").
WindowsLocale WindowsLocaleOf(const std::string& posixLocale);

// The user's locale: LC_ALL, else LC_MESSAGES, else LANG.
WindowsLocale WindowsLocaleOfEnvironment();

}  // namespace host
