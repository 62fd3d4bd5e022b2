// The terminal as the transfer commands of kl570 meet it: the workers'
// questions answered by --yes, --no or the person at the terminal, their
// error boxes printed, and the progress dialog drawn as a bar.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "music/core/transfer_progress_dialog.h"
#include "platform/terminal/progress_display.h"
#include "platform/win/interaction.h"

namespace kl570 {

class TerminalInteraction : public win::Interaction {
 public:
  // answer: IDYES or IDNO for every yes/no question; nothing asks the
  // terminal (a terminal that cannot answer gets No).
  TerminalInteraction(std::optional<int> answer, std::vector<std::string> files, std::optional<std::string> folder);

  int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) override;
  std::vector<std::string> pickFiles(const win::FilePickRequest& request) override;
  std::optional<std::string> pickFolder(const std::string& title) override;

 private:
  std::optional<int> answer_;
  std::vector<std::string> files_;
  std::optional<std::string> folder_;
};

// Draws the dialog's state on stderr: its caption, then a bar of the files
// redrawn in place on a terminal, one line per file done elsewhere. Ctrl-C
// (SIGINT) presses Cancel: the worker stops after the file in hand and the
// list file is written.
class TerminalProgress {
 public:
  TerminalProgress();
  void operator()(const virelo::TransferDialogState& state, virelo::HeadlessProgressDialog& dialog);

 private:
  terminal::ProgressDisplay display_{stderr};
  bool open_ = false;
  int lastPosition_ = 0;
  std::string lastFile_;
};

// Serialises what the worker and the user-interface thread print.
std::mutex& TerminalMutex();

}  // namespace kl570
