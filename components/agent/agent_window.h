// Agent, the music manager's tray helper: a tray icon whose menu opens the
// music manager and quits, behind a hidden top-level window of the class
// "Virelo Agent" (the music manager greys "Run Virelo Agent" while it
// exists; Update closes it with WM_CLOSE).
#pragma once

#include <QWidget>
#include <string>

class QSystemTrayIcon;

namespace ui {
class TopLevelWindow;
}

namespace agent {

inline constexpr char kAgentClass[] = "Virelo Agent";
inline constexpr char kVireloFileName[] = "Virelo.exe";

class AgentWindow : public QWidget {
  Q_OBJECT
 public:
  // `programFolder` is the Windows folder (trailing backslash) that holds
  // Virelo.exe beside Agent.exe.
  AgentWindow(std::string programFolder, unsigned codePage);

  // Brings a running music manager to the front, else starts it.
  void openMusicManager();
  bool registered() const;

 private:
  std::string programFolder_;
  ui::TopLevelWindow* topLevel_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
};

// The tray icon's picture: a note on a round badge.
QIcon AgentIcon();

}  // namespace agent
