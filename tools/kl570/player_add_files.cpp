// kl570 player add-files [--list NAME] PATH...: music files (a folder adds
// the mp3 and wma files under it) onto the player (commands 32786, 32790).
#include <atomic>

#include "music/core/file_utils.h"
#include "music/core/walk_folder.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/player_download_session.h"

namespace kl570 {

// Folders become the .mp3 and .wma files that WalkFolder finds under them; any other argument is
// passed on as a file path whatever its extension. Nothing here sets the cancel flag. A player
// that is present but not ready returns 1 with no message here, and --list makes the player list
// when it is missing.
int PlayerAddFiles(const CommandLine& call) {
  std::vector<std::string> arguments = ArgumentsOf(call);
  if (arguments.empty()) return Usage("player add-files takes one or more paths");
  std::optional<int> answer;
  if (!AnswerOf(call, answer)) return Usage("--yes and --no exclude each other");
  SelectMachineOf(call);
  std::vector<std::string> paths;
  static const std::vector<std::string> music{".mp3", ".wma"};
  std::atomic<bool> cancel{false};
  for (const std::string& argument : arguments) {
    std::string path = WindowsPathArgument(argument);
    if (!virelo::isFolder(path)) {
      paths.push_back(path);
      continue;
    }
    for (std::string& found : virelo::WalkFolder(path, &music, cancel, nullptr).paths) paths.push_back(found);
  }
  PlayerSession session(answer);
  if (!session.present()) return Fail("no player found");
  if (!session.ready()) return 1;
  virelo::SongGroup* list = nullptr;
  if (auto name = call.value("list")) {
    list = PlayerListNamed(session.player(), *name, true);
    if (!list) return 1;
  }
  return session.report(virelo::AddPathsToPlayer(session.context(), paths, list));
}

}  // namespace kl570
