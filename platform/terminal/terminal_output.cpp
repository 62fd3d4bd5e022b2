/*
 * Builds a TerminalOutput for a stream: isatty sets the terminal flag, the width is asked again at
 * every call, and a shared counter turns the wrapping tick count into milliseconds since the
 * output was made.
 */
#include "platform/terminal/terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/win/system.h"

namespace terminal {

int TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    long n = std::strtol(columns, &end, 10);
    // COLUMNS counts only as a whole number from 1 to 10000, so "120x" or "0" fall through to 80.
    if (end != columns && *end == '\0' && n > 0 && n <= 10000) return static_cast<int>(n);
  }
  return 80;
}

TerminalOutput TerminalOutputFor(std::FILE* stream) {
  TerminalOutput out;
  out.stream = stream;
  int fd = ::fileno(stream);
  out.terminal = fd >= 0 && ::isatty(fd) != 0;
  out.columns = [fd] { return TerminalColumns(fd); };
  // The tick count wraps after 49 days; the display counts on past it.
  struct Ticks {
    win::DWORD last = win::GetTickCount();
    std::uint64_t total = 0;
  };
  auto ticks = std::make_shared<Ticks>();
  out.clockMs = [ticks] {
    win::DWORD now = win::GetTickCount();
    // The unsigned difference is taken modulo the DWORD range: with last at 4294967200 and now at
    // 100, the clock adds 196.
    ticks->total += static_cast<win::DWORD>(now - ticks->last);
    ticks->last = now;
    return ticks->total;
  };
  return out;
}

}  // namespace terminal
