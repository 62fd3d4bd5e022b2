/*
 * Keeps a headless dialog's state: runModal resets it, counts the run, reports the opening and
 * starts the worker, then pumps the user-interface thread until endDialog sets ended_. Every
 * change calls the observer, which may press Cancel.
 */
#include "music/core/transfer_progress_dialog.h"

#include <algorithm>

namespace virelo {

void HeadlessProgressDialog::runModal(const TransferDialogSetup& setup, const std::function<void()>& startWorker) {
  state_ = TransferDialogState{setup, {}, 0, true};
  ended_ = false;
  ++runs_;
  changed();
  startWorker();
  ui_.pumpUntil([this] { return ended_; });
  state_.open = false;
}

void HeadlessProgressDialog::setCurrentFile(const std::string& name) {
  state_.currentFile = name;
  changed();
}

// The bar stops at its range, as a progress control does.
void HeadlessProgressDialog::stepIt() {
  // With rangeMax 3, a fourth step leaves the position at 3.
  state_.position = std::min(state_.position + 1, state_.setup.rangeMax);
  changed();
}

void HeadlessProgressDialog::endDialog() {
  ended_ = true;
  state_.open = false;
  changed();
}

void HeadlessProgressDialog::changed() {
  if (observer_) observer_(state_, *this);
}

}  // namespace virelo
