// The recovery progress window on the terminal: its title and text as
// lines, its bar as a progress line, Ctrl-C as its Cancel button.
#pragma once

#include "updater/app/kv_recovery_window.h"

namespace pendrel::terminal {

class TerminalFrontEnd;

class TerminalRecoveryWindow : public KvRecoveryWindow {
 public:
  TerminalRecoveryWindow(CUpdaterApp& app, TerminalFrontEnd& frontEnd);
  ~TerminalRecoveryWindow() override;

  void Hide() override { m_hidden = true; }

 protected:
  void showTitle(const std::wstring& title) override;
  void showText(const std::wstring& text) override;
  void showAnimation(bool) override {}
  void showBar(bool visible, std::int32_t position, std::int32_t range) override;
  void showCancelText(const std::wstring& text) override { m_cancelText = text; }

 private:
  TerminalFrontEnd& m_frontEnd;
  std::wstring m_title, m_text, m_cancelText;
  std::int32_t m_shownPosition = -1;
  bool m_hidden = false;
};

}  // namespace pendrel::terminal
