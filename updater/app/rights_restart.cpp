/*
 * Gathers what this computer offers for a restart under pkexec, builds the restart command from
 * that, and starts processes with posix_spawn. ThisComputersRestartPlace reads PATH,
 * /proc/self/exe, the installed polkit action file and several environment variables.
 * PkexecRestart depends only on that snapshot and the arguments. SystemProcessStarter then
 * launches the result without waiting for it.
 */
#include "updater/app/rights_restart.h"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/machine.h"
#include "updater/device/kv_text.h"

extern char** environ;

namespace pendrel {
namespace {

namespace fs = std::filesystem;

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string onPath(const std::string& name) {
  std::stringstream path(variable("PATH"));
  // Empty PATH entries are skipped rather than taken as the current folder; the first executable
  // match wins, so earlier folders take precedence.
  for (std::string folder; std::getline(path, folder, ':');) {
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// A missing or unreadable file yields an empty string, which PkexecRestart then treats as no
// action installed.
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PosixProcessStarter : public ProcessStarter {
 public:
  bool Start(const ProcessStart& process) override {
    if (process.argv.empty()) return false;
    std::vector<std::string> environment;
    // Inherited variables that the process overrides are dropped, so each name appears once: an
    // inherited DISPLAY=:1 with an override of :0 leaves only DISPLAY=:0.
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (!process.environment.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
    for (const auto& [name, value] : process.environment) environment.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& a : process.argv) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    // posix_spawn needs both arrays to end in a null pointer; the char pointers point into
    // process.argv and environment, which outlive the call.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is used as a path, not searched on PATH, so it must be absolute or relative to the
    // current folder. The child is not waited for, and its pid is dropped.
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
  }
};

}  // namespace

RightsRestartPlace ThisComputersRestartPlace() {
  RightsRestartPlace place;
  if (win::CurrentMachine().simulated()) return place;
  place.pkexec = onPath("pkexec");
  std::error_code ec;
  // On failure ec is set and the path comes back empty, which makes PkexecRestart decline.
  place.program = fs::read_symlink("/proc/self/exe", ec).string();
  place.action = fileText(fs::path(kPolkitActionFolder) / (std::string(kPendrelAction) + ".policy"));
  // pkexec sets PKEXEC_UID in the program it starts, so the variable's presence marks a process
  // that was already raised.
  place.raisedAlready = !variable("PKEXEC_UID").empty();
  place.display = variable("DISPLAY");
  place.xauthority = variable("XAUTHORITY");
  // Without XAUTHORITY an X client looks in its own home, which is root's
  // once pkexec has started it.
  fs::path own = fs::path(variable("HOME")) / ".Xauthority";
  if (place.xauthority.empty() && !variable("HOME").empty() && fs::is_regular_file(own, ec))
    place.xauthority = own.string();
  return place;
}

std::optional<ProcessStart> PkexecRestart(const RightsRestartPlace& place, const std::vector<std::wstring>& arguments) {
  if (place.pkexec.empty() || place.program.empty() || place.raisedAlready) return std::nullopt;
  // pkexec uses the action whose exec.path is the program; another Pendrel
  // (a build tree's, another prefix's) would get polkit's general one.
  std::string names = "<annotate key=\"org.freedesktop.policykit.exec.path\">" + place.program + "</annotate>";
  // The match is a literal substring, so the annotation must appear in exactly this form, with a
  // path equal to this program's path character for character.
  if (place.action.find(names) == std::string::npos) return std::nullopt;
  ProcessStart start;
  start.argv = {place.pkexec, place.program};
  for (const std::wstring& a : arguments) start.argv.push_back(WideToUtf8(a));
  // The action lets pkexec keep DISPLAY and XAUTHORITY.
  if (!place.display.empty()) {
    start.environment["DISPLAY"] = place.display;
    if (!place.xauthority.empty()) start.environment["XAUTHORITY"] = place.xauthority;
  }
  return start;
}

ProcessStarter& SystemProcessStarter() {
  static PosixProcessStarter starter;
  return starter;
}

}  // namespace pendrel
