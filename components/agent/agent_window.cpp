/*
 * Builds the tray helper from a hidden top-level window and a tray icon. Other programs can find
 * the window by its class and title, and WM_CLOSE to it ends the application. The constructor
 * creates that window first, so registered() reports whether it exists. The menu's Open item, a
 * click on the icon and a double-click on it all go through openMusicManager. That method fronts
 * an existing music manager window or starts Virelo.exe from the agent's folder.
 */
#include "components/agent/agent_window.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include "platform/ui/top_level_window.h"
#include "platform/win/system.h"
#include "platform/win/window_directory.h"

namespace agent {

QIcon AgentIcon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xC6, 0x9E, 0x10));
  p.setPen(QPen(QColor(0x40, 0x20, 0x1C), 1.5));
  p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
  p.setBrush(QColor(0x40, 0x20, 0x1C));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(8, 19, 8, 6));
  p.drawRect(QRectF(14, 8, 2, 14));
  QPainterPath flag;
  flag.moveTo(16, 8);
  flag.cubicTo(20, 9, 23, 11, 22, 16);
  flag.cubicTo(21, 13, 19, 12, 16, 12);
  p.drawPath(flag);
  return QIcon(picture);
}

AgentWindow::AgentWindow(std::string programFolder, unsigned codePage)
    : QWidget(nullptr, Qt::Tool), programFolder_(std::move(programFolder)) {
  setWindowTitle(kAgentClass);
  // Every message the window gets returns 0; only WM_CLOSE has an effect, quitting the
  // application.
  topLevel_ = new ui::TopLevelWindow(this, kAgentClass, kAgentClass, [](win::UINT message, win::WPARAM, win::LPARAM) {
    if (message == win::WM_CLOSE) QApplication::quit();
    return win::LRESULT{0};
  });
  // Only code page 936 gets the Chinese menu texts; every other code page gets English.
  bool chinese = codePage == 936;
  auto* menu = new QMenu(this);
  menu->addAction(chinese ? QString::fromUtf8("打开 Virelo") : QString("Open Virelo"), this,
                  [this] { openMusicManager(); });
  menu->addSeparator();
  menu->addAction(chinese ? QString::fromUtf8("退出") : QString("Quit"), qApp, &QApplication::quit);
  tray_ = new QSystemTrayIcon(AgentIcon(), this);
  tray_->setToolTip("Virelo Agent");
  tray_->setContextMenu(menu);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) openMusicManager();
  });
  // Without a system tray the icon stays hidden, and the agent runs with nothing visible.
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

bool AgentWindow::registered() const { return topLevel_->hwnd() != nullptr; }

void AgentWindow::openMusicManager() {
  // The music manager is looked up by window title, the list window first and then the player
  // window.
  win::HWND running = win::FindWindowA(nullptr, "Virelo List");
  if (!running) running = win::FindWindowA(nullptr, "Virelo Player");
  if (running) {
    win::SetForegroundWindow(running);
    if (win::IsIconic(running)) win::ShowWindow(running, win::SW_RESTORE);
    return;
  }
  std::string virelo = programFolder_ + kVireloFileName;
  // Virelo.exe starts with the program folder as its working folder; the launch result is not
  // checked.
  win::ShellExecuteA(topLevel_->hwnd(), "open", virelo.c_str(), nullptr, programFolder_.c_str(), win::SW_SHOWNORMAL);
}

}  // namespace agent
