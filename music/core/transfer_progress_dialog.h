// Progress dialog 226 as the transfers drive it: the command opens it and
// runs its modal loop, the worker's messages set the current file name,
// step the bar and end it, and Cancel (or closing) raises the flag that the
// worker reads after each file. A Qt dialog implements it for people;
// HeadlessProgressDialog serves tests and the command-line tool.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "music/core/transfer_ui_thread.h"

namespace virelo {

// How the dialog looks when it starts (before the worker runs).
struct TransferDialogSetup {
  std::string caption;     // text 61258
  std::string cancelText;  // text 2
  std::string labelText;   // label 1127: text 1127
  int rangeMax = 0;        // progress 0 .. the number of files, step 1
  bool animationShown = false;
  bool cancelShown = true;
};

class TransferProgressDialog {
 public:
  virtual ~TransferProgressDialog() = default;

  // User-interface thread: shows the dialog, calls startWorker once it is
  // up, and runs the modal loop (serving the worker's sent and posted
  // calls) until endDialog. The cancel flag starts lowered.
  void run(const TransferDialogSetup& setup, const std::function<void()>& startWorker) {
    cancel_.store(false);
    runModal(setup, startWorker);
  }

  // What the worker's messages do; they arrive on the user-interface thread.
  virtual void setCurrentFile(const std::string& name) = 0;  // label 1128
  virtual void stepIt() = 0;                                  // PBM_STEPIT to bar 1125
  virtual void endDialog() = 0;                               // WM_COMMAND IDOK

  // Cancel button (or closing the dialog).
  void pressCancel() { cancel_.store(true); }
  bool cancelled() const { return cancel_.load(); }

 protected:
  virtual void runModal(const TransferDialogSetup& setup, const std::function<void()>& startWorker) = 0;

 private:
  std::atomic<bool> cancel_{false};
};

// What a headless dialog shows, for whoever watches it.
struct TransferDialogState {
  TransferDialogSetup setup;
  std::string currentFile;  // label 1128
  int position = 0;
  bool open = false;
};

class HeadlessProgressDialog : public TransferProgressDialog {
 public:
  // Called on the user-interface thread after every change (opening, a new
  // file name, a step, the end); it may press Cancel.
  using Observer = std::function<void(const TransferDialogState&, HeadlessProgressDialog&)>;

  explicit HeadlessProgressDialog(HeadlessUiThread& ui, Observer observer = {})
      : ui_(ui), observer_(std::move(observer)) {}

  void setCurrentFile(const std::string& name) override;
  void stepIt() override;
  void endDialog() override;

  const TransferDialogState& state() const { return state_; }
  // How many times the dialog has been opened.
  int runs() const { return runs_; }

 protected:
  void runModal(const TransferDialogSetup& setup, const std::function<void()>& startWorker) override;

 private:
  void changed();

  HeadlessUiThread& ui_;
  Observer observer_;
  TransferDialogState state_;
  bool ended_ = false;
  int runs_ = 0;
};

}  // namespace virelo
