// Texts between the programs' ANSI byte strings and the toolkit's
// strings, through the machine's code page.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/win/codepage.h"

namespace ui {

inline QString FromAnsi(std::string_view ansi) { return QString::fromStdString(win::AnsiToUtf8(ansi)); }
inline std::string ToAnsi(const QString& text) { return win::Utf8ToAnsi(text.toStdString()); }

}  // namespace ui
