/*
 * Shows the recovery window on the terminal, printing its title and text only when they change and
 * its bar as a progress line, and cancels the window on Ctrl-C through the front end.
 */
#include "updater/terminal/terminal_recovery_window.h"

#include "updater/terminal/terminal_front_end.h"

namespace pendrel::terminal {

TerminalRecoveryWindow::TerminalRecoveryWindow(CUpdaterApp& app, TerminalFrontEnd& frontEnd)
    : KvRecoveryWindow(app), m_frontEnd(frontEnd) {
  m_frontEnd.SetCancelTarget([this] { OnCancel(); });
}

TerminalRecoveryWindow::~TerminalRecoveryWindow() { m_frontEnd.SetCancelTarget(nullptr); }

void TerminalRecoveryWindow::showTitle(const std::wstring& title) {
  if (m_hidden || title == m_title) return;
  m_title = title;
  // The hint appears only if showCancelText was called before the title.
  std::wstring hint = m_frontEnd.Console().Interactive() && !m_cancelText.empty() ? L"  (Ctrl-C: " + m_cancelText + L")" : L"";
  m_frontEnd.Console().Print(L"== " + title + L" ==" + hint);
}

void TerminalRecoveryWindow::showText(const std::wstring& text) {
  if (m_hidden || text == m_text) return;
  m_text = text;
  m_frontEnd.Console().Print(text);
}

void TerminalRecoveryWindow::showBar(bool visible, std::int32_t position, std::int32_t range) {
  if (m_hidden || !visible || range <= 0 || position == m_shownPosition) return;
  // A start, or a step backwards, opens a new bar: positions 0, 40, 80 and then 10 give a new bar
  // at 10.
  bool first = position == 0 || m_shownPosition < 0 || position < m_shownPosition;
  m_shownPosition = position;
  m_frontEnd.Console().Bar(std::wstring(), position, range, first);
}

}  // namespace pendrel::terminal
