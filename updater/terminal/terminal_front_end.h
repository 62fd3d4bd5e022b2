// The updater without windows: message boxes as text with their kind,
// questions answered on the terminal, the progress windows as progress
// lines, and the main dialog as a small menu.
#pragma once

#include <functional>

#include "updater/app/kv_front_end.h"
#include "updater/terminal/terminal_console.h"

namespace pendrel::terminal {

class TerminalMainDialog;

class TerminalFrontEnd : public KvFrontEnd {
 public:
  int ShowMessage(int kind, const std::wstring& text, const std::wstring& detail, win::HWND parent) override;
  std::unique_ptr<KvRecoveryWindow> CreateRecoveryWindow(CUpdaterApp& app) override;
  std::unique_ptr<KvMainDialog> CreateMainDialog(CUpdaterApp& app) override;
  bool PumpMessages() override;
  bool BringWindowForward(const std::vector<std::wstring>& titles) override;

  TerminalConsole& Console() { return m_console; }
  // Set by the windows: who receives a Ctrl-C.
  void SetCancelTarget(std::function<void()> target) { m_cancelTarget = std::move(target); }
  void SetMainDialog(TerminalMainDialog* dialog) { m_mainDialog = dialog; }

 private:
  TerminalConsole m_console;
  std::function<void()> m_cancelTarget;
  TerminalMainDialog* m_mainDialog = nullptr;
};

// The title of a message kind: "Error", "Information", "Warning", "Option".
std::wstring KindTitle(int kind);

}  // namespace pendrel::terminal
