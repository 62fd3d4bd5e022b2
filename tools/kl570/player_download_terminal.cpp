/*
 * Connects the transfer workers to the terminal. TerminalInteraction answers message boxes from a
 * fixed answer or from stdin, and answers file and folder pickers from values fixed at
 * construction. TerminalProgress turns each dialog state it is handed into calls on a progress
 * display. Both take TerminalMutex around their output, so lines from the worker and the
 * user-interface thread never interleave. The SIGINT handler only sets a flag, and the next dialog
 * state acts on that flag by pressing Cancel.
 */
#include "tools/kl570/player_download_terminal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "tools/kl570/commands.h"

namespace kl570 {
namespace {

// Written only by the signal handler, hence volatile sig_atomic_t. It is never cleared, so after
// one Ctrl-C it also cancels any dialog opened later in the same run.
volatile std::sig_atomic_t interrupted = 0;

// Storing the flag is all the handler does. The work happens in operator() on an ordinary thread.
void onInterrupt(int) { interrupted = 1; }

}  // namespace

std::mutex& TerminalMutex() {
  // Allocated once and never destroyed, so it stays valid even while static objects are torn down
  // at exit.
  static std::mutex& m = *new std::mutex;
  return m;
}

TerminalInteraction::TerminalInteraction(std::optional<int> answer, std::vector<std::string> files,
                                         std::optional<std::string> folder)
    : answer_(answer), files_(std::move(files)), folder_(std::move(folder)) {}

int TerminalInteraction::messageBox(win::HWND, const std::string& text, const std::string&, win::UINT type) {
  std::lock_guard lock(TerminalMutex());
  std::string shown = ForTerminal(text);
  // The low four bits of a box type hold its button set. Every kind other than Yes/No and
  // Yes/No/Cancel counts as a notice: it is printed and answered IDOK.
  win::UINT buttons = type & 0xF;
  if (buttons != win::MB_YESNO && buttons != win::MB_YESNOCANCEL) {
    std::fprintf(stderr, "\nkl570: %s\n", shown.c_str());
    return win::IDOK;
  }
  // A fixed answer is echoed after the question and returned without reading stdin. Any value
  // other than IDYES prints as "no" but is returned unchanged.
  if (answer_) {
    std::fprintf(stderr, "\n%s %s\n", shown.c_str(), *answer_ == win::IDYES ? "yes" : "no");
    return *answer_;
  }
  // With no terminal on stdin the answer is No, so an unattended run never blocks waiting for
  // input.
  if (!::isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "\n%s no (answer with --yes or --no)\n", shown.c_str());
    return win::IDNO;
  }
  // Asks again until it gets a word it knows. An empty line counts as No, and so does end of input
  // or a read error.
  for (;;) {
    std::fprintf(stderr, "\n%s [y/n] ", shown.c_str());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line)) return win::IDNO;
    if (line == "y" || line == "yes" || line == "Y") return win::IDYES;
    if (line == "n" || line == "no" || line == "N" || line.empty()) return win::IDNO;
  }
}

std::vector<std::string> TerminalInteraction::pickFiles(const win::FilePickRequest&) { return files_; }

std::optional<std::string> TerminalInteraction::pickFolder(const std::string&) { return folder_; }

TerminalProgress::TerminalProgress() {
  // The first Ctrl-C is the dialog's Cancel; a second one ends the program.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  // Unblocks SIGINT for the calling thread, so a mask inherited by this thread cannot hold back
  // the first Ctrl-C.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Compares each state with what it last drew and redraws only what changed. An open dialog begins
// a bar and a closed one ends it.
void TerminalProgress::operator()(const virelo::TransferDialogState& state, virelo::HeadlessProgressDialog& dialog) {
  std::lock_guard lock(TerminalMutex());
  // Cancel is pressed only for an open dialog that shows a Cancel button and is not already
  // cancelled, so the message prints once per dialog.
  if (interrupted && state.open && state.setup.cancelShown && !dialog.cancelled()) {
    dialog.pressCancel();
    display_.message("interrupted: stopping after the file in hand");
  }
  // Ends the bar only if one was begun, then resets, so the next dialog to open starts a fresh
  // bar.
  if (!state.open) {
    if (open_) display_.end();
    open_ = false;
    return;
  }
  if (!open_) {
    open_ = true;
    lastPosition_ = state.position;
    lastFile_.clear();
    display_.message(ForTerminal(state.setup.caption));
    // A negative range is clamped to 0 before the unsigned cast; otherwise -1 would become 2^64-1.
    display_.begin("", static_cast<std::uint64_t>(std::max(state.setup.rangeMax, 0)), terminal::ProgressUnit::Items);
  }
  // A new file name moves the bar to the current position without counting it as a step.
  if (state.currentFile != lastFile_) {
    lastFile_ = state.currentFile;
    display_.setName(ForTerminal(lastFile_));
    display_.update(static_cast<std::uint64_t>(std::max(state.position, 0)));
  }
  // A step of the bar is a file done.
  if (state.position != lastPosition_) {
    lastPosition_ = state.position;
    display_.step(static_cast<std::uint64_t>(std::max(state.position, 0)));
  }
}

}  // namespace kl570
