// Where a command-line program of the kit draws its progress: the stream,
// whether a person's terminal is behind it, how wide that terminal is, and
// the machine's clock that speeds and times left are measured on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace terminal {

struct TerminalOutput {
  std::FILE* stream = stdout;
  // A terminal gets a line redrawn in place; anything else plain lines.
  bool terminal = false;
  // The terminal's width in columns now (a window can be resized).
  std::function<int()> columns;
  // Milliseconds on the machine's clock (a simulated machine's runs on its
  // time scale).
  std::function<std::uint64_t()> clockMs;
};

// The stream as it is: a terminal when isatty says so, its width from the
// terminal (TIOCGWINSZ), else COLUMNS, else 80; the clock win::GetTickCount.
TerminalOutput TerminalOutputFor(std::FILE* stream);

// The width of the terminal behind the descriptor, else COLUMNS, else 80.
int TerminalColumns(int fd);

}  // namespace terminal
