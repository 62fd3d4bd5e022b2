/*
 * Ties a toolkit widget to an entry in the window directory so that messages for its handle run
 * the given procedure on the widget's thread. The constructor registers the entry and, when the
 * directory gives a listening socket, watches it with a socket notifier that serves each incoming
 * connection on the event loop. The show, foreground and iconic calls turn window commands into
 * widget calls, and the destructor stops the notifier before it unregisters the entry.
 */
#include "platform/ui/top_level_window.h"

#include <QMetaObject>
#include <QSocketNotifier>

namespace ui {

TopLevelWindow::TopLevelWindow(QWidget* widget, const std::string& className, const std::string& title,
                               Procedure procedure)
    : QObject(widget), widget_(widget), procedure_(std::move(procedure)) {
  hwnd_ = win::RegisterTopLevelWindow(className, title, this);
  int fd = win::WindowListenSocket(hwnd_);
  // With no socket the entry stays registered, but no notifier is made and notifier_ stays null.
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { win::ServeWindowConnection(hwnd_); });
}

TopLevelWindow::~TopLevelWindow() {
  // Disabling the notifier first keeps a late activation from serving an entry that is about to be
  // unregistered.
  if (notifier_) notifier_->setEnabled(false);
  if (hwnd_) win::UnregisterTopLevelWindow(hwnd_);
}

void TopLevelWindow::setTitle(const std::string& title) {
  if (hwnd_) win::SetRegisteredWindowTitle(hwnd_, title);
}

win::LRESULT TopLevelWindow::windowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return procedure_ ? procedure_(message, wParam, lParam) : 0;
}

void TopLevelWindow::postMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Safe from any thread: the call is queued to this object's thread.
  QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { windowProc(message, wParam, lParam); }, Qt::QueuedConnection);
}

win::BOOL TopLevelWindow::showWindow(win::INT showCmd) {
  // widget_ is a QPointer, so it reads null once the widget is deleted; each widget command checks
  // it first.
  if (!widget_) return win::FALSE;
  bool wasVisible = widget_->isVisible();
  switch (showCmd) {
    case win::SW_HIDE: widget_->hide(); break;
    case win::SW_SHOWMINIMIZED: widget_->showMinimized(); break;
    case win::SW_SHOWMAXIMIZED: widget_->showMaximized(); break;
    case win::SW_RESTORE:
      // Restore clears only the minimised bit, so a maximised window comes back maximised, then
      // shows the widget.
      widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
      widget_->show();
      break;
    default: widget_->show(); break;
  }
  // The result tells whether the widget was visible before the call, not whether the command
  // worked.
  return wasVisible ? win::TRUE : win::FALSE;
}

win::BOOL TopLevelWindow::setForegroundWindow() {
  if (!widget_) return win::FALSE;
  widget_->raise();
  widget_->activateWindow();
  return win::TRUE;
}

win::BOOL TopLevelWindow::isIconic() {
  return widget_ && (widget_->windowState() & Qt::WindowMinimized) ? win::TRUE : win::FALSE;
}

}  // namespace ui
