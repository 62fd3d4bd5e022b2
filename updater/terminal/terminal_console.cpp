/*
 * Turns the updater's text, questions and progress into terminal output through one progress
 * display, and counts Ctrl-C presses for the windows to poll. The SIGINT handler only bumps an
 * atomic counter, which TakeInterrupt reads and resets. Ask ends any progress line before its
 * prompt, and Progress and Bar clamp negative positions to zero before handing them on.
 */
#include "updater/terminal/terminal_console.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "updater/device/kv_text.h"

namespace pendrel::terminal {
namespace {

std::atomic<int> g_interrupts{0};

extern "C" void onInterrupt(int) { g_interrupts.fetch_add(1); }

}  // namespace

TerminalConsole::TerminalConsole() { std::signal(SIGINT, onInterrupt); }

void TerminalConsole::Print(const std::wstring& text) { m_display.message(WideToUtf8(text)); }

std::optional<std::wstring> TerminalConsole::Ask(const std::wstring& prompt) {
  m_display.breakLine();
  std::fputs(WideToUtf8(prompt).c_str(), stdout);
  std::fflush(stdout);
  std::string line;
  // At the end of input the prompt's line is ended and nothing is returned, so callers can take it
  // as a refusal.
  if (!std::getline(std::cin, line)) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return std::nullopt;
  }
  // Drops the carriage return of a CRLF line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Utf8ToWide(line);
}

void TerminalConsole::Progress(const std::wstring& text, std::int32_t taskPosition, std::int32_t taskRange,
                               std::int32_t overallPosition, std::int32_t overallRange, bool newTask) {
  if (newTask) {
    // Negative values become 0 rather than wrapping: -1 cast to unsigned would be about 1.8e19.
    m_display.setJob(static_cast<std::uint64_t>(std::max(overallPosition, 0)),
                     static_cast<std::uint64_t>(std::max(overallRange, 0)));
    m_display.begin(WideToUtf8(text), static_cast<std::uint64_t>(std::max(taskRange, 0)),
                    ::terminal::ProgressUnit::Items);
  }
  m_display.update(static_cast<std::uint64_t>(std::max(taskPosition, 0)));
}

void TerminalConsole::Bar(const std::wstring& label, std::int32_t position, std::int32_t range, bool newBar) {
  if (newBar) {
    m_display.setJob(0, 0);
    m_display.begin(WideToUtf8(label), static_cast<std::uint64_t>(std::max(range, 0)), ::terminal::ProgressUnit::Items);
  }
  // Off a terminal the bar shows once it is full.
  if (position >= range)
    m_display.step(static_cast<std::uint64_t>(std::max(position, 0)));
  else
    m_display.update(static_cast<std::uint64_t>(std::max(position, 0)));
}

// The exchange reads and clears in one step, so three presses still give a single true.
bool TerminalConsole::TakeInterrupt() { return g_interrupts.exchange(0) != 0; }

}  // namespace pendrel::terminal
