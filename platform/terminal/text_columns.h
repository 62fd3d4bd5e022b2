// UTF-8 text as a terminal lays it out: columns counted with the C
// library's own width table (wcwidth), so a Chinese character takes two and
// a combining mark none, and text cut to a number of columns without
// splitting a character or parting a mark from the letter it sits on.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// The text made safe to print: control characters (a newline or an escape
// in a file name) and bytes that are no UTF-8 become '?'.
std::string PrintableText(std::string_view utf8);

// The columns the printable text takes.
int DisplayColumns(std::string_view utf8);

// The printable text in at most `columns` columns: whole when it fits,
// otherwise cut at a character boundary with "…" in the last column. Zero
// columns give nothing.
std::string FitToColumns(std::string_view utf8, int columns);

}  // namespace terminal
