// Pendrel, the firmware updater, on the terminal: started as the machine
// would start it from its folder (C:\Program Files\Pendrel\), where it
// finds its firmware component files.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/devices/system_aspi_devices.h"
#include "platform/win/ansi_text.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "updater/app/updater_app.h"
#include "updater/device/kv_text.h"
#include "updater/terminal/terminal_front_end.h"

namespace {

void prepareMachine() {
  for (const win::ProgramEntry& program : win::CurrentMachine().programs())
    if (program.name == "Pendrel") win::SetProgramIdentity("Pendrel");
  // A 9x machine has the ASPI driver and the system's ASPI manager.
  const win::MachineSettings& s = win::CurrentMachine().settings();
  if (win::CurrentMachine().simulated() && s.platformId == win::VER_PLATFORM_WIN32_WINDOWS)
    devices::SetUpAspiDevices();
}

void startInProgramFolder() {
  char path[win::MAX_PATH + 1] = {};
  if (win::GetModuleFileNameA(nullptr, path, win::MAX_PATH) == 0) return;
  std::string folder(win::FolderOf(path));
  if (folder.empty()) return;
  win::SetCurrentDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (std::string problem = win::MachineSelectionProblem(); !problem.empty()) {
    std::fprintf(stderr, "Pendrel: %s\n", problem.c_str());
    return 1;
  }
  prepareMachine();
  startInProgramFolder();
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(pendrel::Utf8ToWide(argv[i]));
  pendrel::terminal::TerminalFrontEnd frontEnd;
  pendrel::CUpdaterApp app(frontEnd, std::move(arguments));
  app.InitInstance();
  return app.ExitStatus();
}
