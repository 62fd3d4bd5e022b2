// kl570 player upload-recordings FOLDER: every recording of the player
// copied into a PC folder (command 32798).
#include "music/core/file_utils.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/player_download_session.h"

namespace kl570 {

int PlayerUploadRecordings(const CommandLine& call) {
  std::vector<std::string> arguments = ArgumentsOf(call);
  if (arguments.size() != 1) return Usage("player upload-recordings takes one folder");
  std::optional<int> answer;
  if (!AnswerOf(call, answer)) return Usage("--yes and --no exclude each other");
  SelectMachineOf(call);
  std::string folder = WindowsPathArgument(arguments[0]);
  if (!virelo::isFolder(folder)) return Fail("no folder " + arguments[0]);
  PlayerSession session(answer, {}, folder);
  if (!session.present()) return Fail("no player found");
  if (!session.ready()) return 1;
  return session.report(virelo::UploadAllRecordings(session.context()));
}

}  // namespace kl570
