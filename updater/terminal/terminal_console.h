// The terminal the updater runs in when it has no windows: lines of text
// out, answers in, the kit's progress display (a bar per task redrawn on a
// real terminal, one line per task otherwise), and Ctrl-C as the Cancel
// button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/progress_display.h"

namespace pendrel::terminal {

class TerminalConsole {
 public:
  TerminalConsole();

  // One or more lines; a progress line in the way is ended first.
  void Print(const std::wstring& text);
  // The answer typed, or nothing at the end of the input.
  std::optional<std::wstring> Ask(const std::wstring& prompt);

  // The progress of the main dialog: a new task (its text, and its place
  // among the update's tasks) gets a bar of its own.
  void Progress(const std::wstring& text, std::int32_t taskPosition, std::int32_t taskRange,
                std::int32_t overallPosition, std::int32_t overallRange, bool newTask);
  // A single bar (the recovery window's).
  void Bar(const std::wstring& label, std::int32_t position, std::int32_t range, bool newBar);

  // Ctrl-C since the last call.
  bool TakeInterrupt();
  bool Interactive() const { return m_display.onTerminal(); }

 private:
  ::terminal::ProgressDisplay m_display{stdout};
};

}  // namespace pendrel::terminal
