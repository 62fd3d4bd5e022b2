// Transfers from the library window: the user-interface thread as the
// workers reach it (blocking-queued and queued calls), and progress
// dialog 226 as a window with its labels, bar and Cancel button.
#pragma once

#include <QObject>
#include <QPointer>

#include "music/core/transfer_progress_dialog.h"
#include "music/core/transfer_ui_thread.h"

class QDialog;
class QEventLoop;
class QLabel;
class QProgressBar;
class QWidget;

namespace virelo {

class QtUiThread : public UiThread {
 public:
  // `home` lives on the user-interface thread.
  explicit QtUiThread(QObject* home) : home_(home) {}
  std::intptr_t send(const std::function<std::intptr_t()>& call) override;
  void post(std::function<void()> call) override;

 private:
  QObject* home_;
};

class TransferProgressWindow : public TransferProgressDialog {
 public:
  explicit TransferProgressWindow(QWidget* owner) : owner_(owner) {}
  ~TransferProgressWindow() override;

  void setCurrentFile(const std::string& name) override;
  void stepIt() override;
  void endDialog() override;

 protected:
  void runModal(const TransferDialogSetup& setup, const std::function<void()>& startWorker) override;

 private:
  QWidget* owner_;
  QPointer<QDialog> dialog_;
  QLabel* file_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool ended_ = false;
};

}  // namespace virelo
