#include "updater/terminal/terminal_console.h"

#include <unistd.h>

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

std::string BarText(std::int32_t position, std::int32_t range, int width) {
  int filled = 0;
  if (range > 0) {
    std::int64_t p = position < 0 ? 0 : position > range ? range : position;
    filled = static_cast<int>(p * width / range);
  }
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(width - filled), '.') + "]";
}

TerminalConsole::TerminalConsole() : m_interactive(::isatty(STDOUT_FILENO) != 0) {
  std::signal(SIGINT, onInterrupt);
}

void TerminalConsole::endProgressLine() {
  if (!m_lineOpen) return;
  std::fputs("\n", stdout);
  m_lineOpen = false;
}

void TerminalConsole::Print(const std::wstring& text) {
  endProgressLine();
  std::string out = WideToUtf8(text);
  if (out.empty() || out.back() != '\n') out += '\n';
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

std::optional<std::wstring> TerminalConsole::Ask(const std::wstring& prompt) {
  endProgressLine();
  std::fputs(WideToUtf8(prompt).c_str(), stdout);
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Utf8ToWide(line);
}

void TerminalConsole::Progress(const std::wstring& text, std::int32_t taskPosition, std::int32_t taskRange,
                               std::int32_t overallPosition, std::int32_t overallRange, bool newTask) {
  char counts[40];
  std::snprintf(counts, sizeof counts, "%3d/%-3d", overallPosition, overallRange);
  if (m_interactive) {
    if (newTask) endProgressLine();
    std::string line = "\r\033[K" + BarText(overallPosition, overallRange, 20) + " " + counts + " " +
                       BarText(taskPosition, taskRange, 10) + " " + WideToUtf8(text);
    std::fputs(line.c_str(), stdout);
    m_lineOpen = true;
  } else if (newTask) {
    std::string line = BarText(overallPosition, overallRange, 20) + " " + counts + " " + WideToUtf8(text) + "\n";
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
}

void TerminalConsole::Bar(const std::wstring& label, std::int32_t position, std::int32_t range, bool newBar) {
  char counts[40];
  std::snprintf(counts, sizeof counts, "%d/%d", position, range);
  if (m_interactive) {
    if (newBar) endProgressLine();
    std::string line = "\r\033[K" + BarText(position, range, 30) + " " + counts + " " + WideToUtf8(label);
    std::fputs(line.c_str(), stdout);
    m_lineOpen = true;
  } else if (newBar || position == range) {
    std::string line = BarText(position, range, 30) + " " + counts + " " + WideToUtf8(label) + "\n";
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
}

bool TerminalConsole::TakeInterrupt() { return g_interrupts.exchange(0) != 0; }

}  // namespace pendrel::terminal
