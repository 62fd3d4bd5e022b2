/*
 * Shared helpers for the kl570 commands: choosing the machine from --machine, turning a user's
 * path into a Windows path, testing whether a host path lies under the simulated machine's folder,
 * reporting failures with exit codes 1 and 2, and listing the music files a path names.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "music/core/file_utils.h"
#include "music/core/walk_folder.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "tools/kl570/commands.h"

namespace kl570 {

void SelectMachineOf(const CommandLine& call) {
  if (auto folder = call.value("machine")) win::SelectMachine(std::filesystem::absolute(*folder).string());
}

std::string WindowsPathArgument(const std::string& path) {
  // A path counts as Windows when its second character is a colon ("C:\x", "C:") or it begins with
  // a backslash; anything else is resolved against the host's current folder.
  bool windows = (path.size() >= 2 && path[1] == ':') || path.rfind("\\", 0) == 0;
  // The terminal speaks UTF-8; Windows paths are the machine's code page.
  if (windows) return win::FullWindowsPath(win::Utf8ToAnsi(path));
  return win::WindowsPathOf(std::filesystem::absolute(path).lexically_normal().string());
}

bool InsideSimulatedMachine(const std::string& hostPath) {
  const auto* machine = dynamic_cast<const sim::SimulatedMachine*>(&win::CurrentMachine());
  if (!machine) return false;
  std::filesystem::path folder = std::filesystem::path(machine->folder()).lexically_normal();
  std::filesystem::path path = std::filesystem::absolute(hostPath).lexically_normal();
  // The path is inside when every element of the machine's folder matches the path's leading
  // elements: folder /m with path /m/C/a passes, /m2/a does not, and the folder itself counts as
  // inside.
  auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kl570: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "kl570: %s\n(see kl570 help)\n", message.c_str());
  return 2;
}

std::string ForTerminal(const std::string& ansi) { return win::AnsiToUtf8(ansi); }

std::vector<std::string> MusicFilesOf(const std::string& path) {
  if (!virelo::isFolder(path)) return {path};
  static const std::vector<std::string> extensions{".mp3", ".wma"};
  std::atomic<bool> cancel{false};
  return virelo::WalkFolder(path, &extensions, cancel, nullptr).paths;
}

}  // namespace kl570
