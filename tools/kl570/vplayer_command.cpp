// kl570 vplayer add | show | set | plug | unplug: the virtual player of a simulated machine.
#include <filesystem>

#include "platform/devices/player/player_setup.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/vplayer_commands.h"

namespace kl570 {

// Matches the folder whose last path part is "player" plus the --player value, e.g. --player 2
// looks for "player2". The first such folder in MachinePlayerFolders wins.
std::optional<std::string> ChosenPlayerFolder(const CommandLine& call) {
  std::string wanted = "player" + call.value("player").value_or("0");
  for (const std::string& folder : devices::MachinePlayerFolders())
    if (std::filesystem::path(folder).filename() == wanted) return folder;
  // Fail prints the message. The empty result tells the caller to stop with exit code 1.
  Fail("the machine has no " + wanted + " (kl570 vplayer add puts one in)");
  return std::nullopt;
}

int RunVplayer(const CommandLine& call) {
  // words()[0] is "vplayer". A bare "kl570 vplayer" gives an empty word, which matches nothing and
  // ends in Usage.
  const std::string what = call.words().size() > 1 ? call.words()[1] : "";
  if (what == "add") return VplayerAdd(call);
  if (what == "show") return VplayerShow(call);
  if (what == "set") return VplayerSet(call);
  if (what == "plug" || what == "unplug") return VplayerPlug(call, what == "plug");
  return Usage("vplayer takes add, show, set, plug or unplug");
}

}  // namespace kl570
