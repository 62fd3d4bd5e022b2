// The main dialog on the terminal: the versions and the "Format Data Area"
// box as lines, a one-letter menu for Start, the box, the details and
// Close, and the update's progress as progress lines.
#pragma once

#include "updater/app/kv_main_dialog.h"

namespace pendrel::terminal {

class TerminalFrontEnd;

class TerminalMainDialog : public KvMainDialog {
 public:
  TerminalMainDialog(CUpdaterApp& app, TerminalFrontEnd& frontEnd);
  ~TerminalMainDialog() override;

  void RunModal() override;
  void ShowModeless() override;
  // The program's loop for a modeless dialog: one menu choice when the
  // dialog is idle; false once it has been destroyed.
  bool Pump();

 protected:
  void showTitle(const std::wstring& title) override { m_title = title; }
  void showFormatBox(bool) override {}
  void showControlsEnabled(bool) override {}
  void showStatusText(const std::wstring& text) override;
  void showTaskBar(std::int32_t position, std::int32_t range) override;
  void showOverallBar(std::int32_t position, std::int32_t range) override;
  void showVersions(const std::wstring& current, const std::wstring& upgrade) override;
  void showDetails(const KvDeviceDetails& details) override;
  void endDialog() override { markEnded(); }

 private:
  void open();
  void menu();
  void drawProgress();

  TerminalFrontEnd& m_frontEnd;
  bool m_modal = false;
  bool m_inMenu = false;
  std::wstring m_title, m_status;
  bool m_newTask = false;
  std::int32_t m_taskPosition = 0, m_taskRange = 0, m_overallPosition = 0, m_overallRange = 0;
};

}  // namespace pendrel::terminal
