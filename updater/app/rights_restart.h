// Pendrel started again with the rights an update needs, as desktop
// programs raise themselves: through pkexec, under the polkit action the
// kit installs (org.kl570.pendrel, which names the installed Pendrel and
// lets it keep the user's display), with the same arguments.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pendrel {

// What this computer offers for it.
struct RightsRestartPlace {
  std::string pkexec;      // pkexec's path; empty where it is not installed
  std::string program;     // this program's path
  std::string action;      // the installed action's text; empty where there is none
  bool raisedAlready = false;  // this process was started by pkexec
  std::string display;     // the user's X display, if any
  std::string xauthority;  // and the file of its key
};

// A process to start: its arguments (the first the program) and the
// variables to set over this process's environment.
struct ProcessStart {
  std::vector<std::string> argv;
  std::map<std::string, std::string> environment;
};

// Where polkit reads the actions it knows.
constexpr const char* kPolkitActionFolder = "/usr/share/polkit-1/actions";
constexpr const char* kPendrelAction = "org.kl570.pendrel";

// On this computer; nothing on a simulated machine, whose rights pkexec
// cannot give.
RightsRestartPlace ThisComputersRestartPlace();

// pkexec PROGRAM ARGUMENTS..., or nothing when pkexec or the action naming
// this very program is missing, or when pkexec started this process already
// (its rights were not enough: no second round).
std::optional<ProcessStart> PkexecRestart(const RightsRestartPlace& place, const std::vector<std::wstring>& arguments);

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Started (not waited for): true when the program runs.
  virtual bool Start(const ProcessStart& process) = 0;
};

// posix_spawn over this process's environment.
ProcessStarter& SystemProcessStarter();

}  // namespace pendrel
