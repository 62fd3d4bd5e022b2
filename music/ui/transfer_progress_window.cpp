/*
 * Runs the transfer workers' calls on the user-interface thread and shows their modal progress
 * dialog. QtUiThread hands a call to the thread that owns `home_`. `send` waits for the call's
 * result and `post` returns at once. TransferProgressWindow builds a fresh dialog on each
 * `runModal`, starts the worker, and then runs a local event loop until `endDialog` quits it.
 * Meanwhile `setCurrentFile` and `stepIt` update the label and the bar. `ended_` and `loop_` tie
 * the worker's end to that loop, so an end that comes before the loop starts is not lost.
 */
#include "music/ui/transfer_progress_window.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/ui/ansi_qt.h"

namespace virelo {

std::intptr_t QtUiThread::send(const std::function<std::intptr_t()>& call) {
  // Already on the home thread, the call runs directly, because a blocking queued call from the
  // same thread would wait on itself.
  if (QThread::currentThread() == home_->thread()) return call();
  std::intptr_t answer = 0;
  // The lambda may write into the local `answer` by reference because this caller is held until
  // the lambda has run.
  QMetaObject::invokeMethod(home_, [&] { answer = call(); }, Qt::BlockingQueuedConnection);
  return answer;
}

void QtUiThread::post(std::function<void()> call) {
  // The call is moved into the queued event and runs later in the home thread's event loop; the
  // caller does not wait for it.
  QMetaObject::invokeMethod(home_, std::move(call), Qt::QueuedConnection);
}

// `dialog_` is a QPointer, so if the owner has already destroyed the dialog it reads as null and
// nothing is deleted.
TransferProgressWindow::~TransferProgressWindow() { delete dialog_; }

void TransferProgressWindow::runModal(const TransferDialogSetup& setup, const std::function<void()>& startWorker) {
  // The previous run's dialog goes, and its child label and bar with it; `file_` and `bar_` are
  // set again below.
  delete dialog_;
  dialog_ = new QDialog(owner_, Qt::Dialog | Qt::WindowTitleHint);
  dialog_->setObjectName("226");
  dialog_->setWindowTitle(ui::FromAnsi(setup.caption));
  dialog_->setModal(true);
  auto* layout = new QVBoxLayout(dialog_);
  auto* label = new QLabel(ui::FromAnsi(setup.labelText), dialog_);
  label->setObjectName("1127");
  file_ = new QLabel(dialog_);
  file_->setObjectName("1128");
  file_->setMinimumWidth(320);
  bar_ = new QProgressBar(dialog_);
  bar_->setObjectName("1125");
  // A negative maximum becomes 0; Qt draws a 0..0 progress bar as a busy indicator.
  bar_->setRange(0, std::max(0, setup.rangeMax));
  bar_->setValue(0);
  auto* cancel = new QPushButton(ui::FromAnsi(setup.cancelText), dialog_);
  cancel->setObjectName("2");
  cancel->setVisible(setup.cancelShown);
  layout->addWidget(label);
  layout->addWidget(file_);
  layout->addWidget(bar_);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  QObject::connect(cancel, &QPushButton::clicked, dialog_, [this] { pressCancel(); });
  // Cancel and closing the dialog (Escape or the title bar) both go through `pressCancel`.
  QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { pressCancel(); });
  dialog_->show();
  // Cleared before the worker starts, so an `endDialog` during `startWorker` marks this run.
  ended_ = false;
  QEventLoop loop;
  // Set before `startWorker` so that an end arriving while the loop runs can quit it.
  loop_ = &loop;
  startWorker();
  // The worker may have ended while it was started.
  if (!ended_) loop.exec(QEventLoop::DialogExec);
  // The loop is a local about to go; a later `endDialog` then only sets `ended_`.
  loop_ = nullptr;
  dialog_->hide();
}

void TransferProgressWindow::setCurrentFile(const std::string& name) {
  // Both updates do nothing before the first `runModal` has built the widgets.
  if (file_) file_->setText(ui::FromAnsi(name));
}

void TransferProgressWindow::stepIt() {
  // One step per call, held at the maximum: with range 0..3, a fifth call leaves the value at 3.
  if (bar_) bar_->setValue(std::min(bar_->value() + 1, bar_->maximum()));
}

void TransferProgressWindow::endDialog() {
  ended_ = true;
  // Quits the loop when it runs; otherwise `ended_` keeps `runModal` from entering it.
  if (loop_) loop_->quit();
}

}  // namespace virelo
