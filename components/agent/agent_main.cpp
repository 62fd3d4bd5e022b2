// Agent, the tray helper of the music manager. One runs at a time.
#include <string>

#include "components/agent/agent_window.h"
#include "platform/ui/application_start.h"
#include "platform/win/codepage.h"
#include "platform/win/ansi_text.h"
#include "platform/win/paths.h"
#include "platform/win/window_directory.h"

int main(int argc, char** argv) {
  auto application = ui::StartApplication(argc, argv, {"Agent", "Agent.exe"});
  if (!application) return 1;
  // A window of the agent class already exists, so this second copy exits with success.
  if (win::FindWindowA(agent::kAgentClass, nullptr)) return 0;
  // The agent has no visible window, so it must keep running until Quit is chosen or WM_CLOSE
  // arrives.
  application->setQuitOnLastWindowClosed(false);
  char path[win::MAX_PATH] = {};
  win::GetModuleFileNameA(nullptr, path, sizeof path);
  agent::AgentWindow window(std::string(win::FolderOf(path)), win::GetACP());
  // If the hidden class window could not be created, other programs could not find the agent, so
  // it gives up.
  if (!window.registered()) return 1;
  return application->exec();
}
