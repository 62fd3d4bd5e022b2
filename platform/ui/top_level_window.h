// A toolkit window as a top-level window of the window directory: other
// processes find it by class and title, send it messages (handled by the
// window's procedure on the event loop) and bring it to the front.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/win/window_directory.h"

class QSocketNotifier;

namespace ui {

class TopLevelWindow : public QObject, public win::DirectoryWindow {
  Q_OBJECT
 public:
  using Procedure = std::function<win::LRESULT(win::UINT, win::WPARAM, win::LPARAM)>;
  // Registers the widget under the class and title; the procedure gets
  // every sent and posted message on the event loop's thread.
  TopLevelWindow(QWidget* widget, const std::string& className, const std::string& title, Procedure procedure);
  ~TopLevelWindow() override;

  // nullptr when the runtime folder could not take the entry.
  win::HWND hwnd() const { return hwnd_; }
  void setTitle(const std::string& title);

  win::LRESULT windowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  void postMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  win::BOOL showWindow(win::INT showCmd) override;
  win::BOOL setForegroundWindow() override;
  win::BOOL isIconic() override;

 private:
  QPointer<QWidget> widget_;
  Procedure procedure_;
  win::HWND hwnd_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ui
