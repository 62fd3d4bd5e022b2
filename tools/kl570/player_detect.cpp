// kl570 player detect [--json]: finds the player as the music manager does
// (usb.dll, PLAYERINFO, the maker word, learning a new player) and prints
// what it found with the player-information text of command 32818. Exit 1
// when no player is attached.
#include <cstdio>

#include "music/core/player_information.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/player_download_session.h"
#include "tools/kl570/player_show.h"

namespace kl570 {

int PlayerDetect(const CommandLine& call) {
  // Any word after "player detect" is refused.
  if (call.words().size() != 2) return Usage("player detect takes only --json");
  SelectMachineOf(call);
  // No yes or no answer is preset for prompts.
  PlayerSession session(std::nullopt);
  const virelo::PlayerDevice& d = session.device();
  std::string information;
  if (auto text = virelo::PlayerInformationText(d, session.services())) information = WithNewlines(*text);
  if (call.flag("json")) {
    JsonWriter j;
    j.beginObject().key("present").value(d.present != 0);
    // Without a player the JSON holds only "present": false.
    if (d.present) {
      j.key("diskKind").value(static_cast<unsigned>(d.diskKind))
          .key("kind").value(PlayerKindWord(d.diskKind))
          .key("root").value(ForTerminal(d.root))
          .key("name").value(ForTerminal(d.name))
          .key("vendorId").value(static_cast<unsigned>(d.vendorId))
          .key("productId").value(static_cast<unsigned>(d.productId))
          .key("songs").value(session.player().songCount())
          .key("recordings").value(static_cast<int>(session.player().recordings().size()))
          .key("information").value(ForTerminal(information));
    }
    j.endObject();
    std::printf("%s\n", j.text().c_str());
    // Both output forms exit with 1 when no player is attached.
    return d.present ? 0 : 1;
  }
  if (!d.present) {
    std::printf("no player found\n");
    return 1;
  }
  // USB ids print as four hex digits: vendor id 1 shows as 0001.
  std::printf("player %s \"%s\": %s, USB %.4x:%.4x, %d songs, %d recordings\n", ForTerminal(d.root).c_str(),
              ForTerminal(d.name).c_str(), PlayerKindWord(d.diskKind), static_cast<unsigned>(d.vendorId),
              static_cast<unsigned>(d.productId), session.player().songCount(),
              static_cast<int>(session.player().recordings().size()));
  if (!information.empty()) std::printf("\n%s\n", ForTerminal(information).c_str());
  return 0;
}

// Only detect and show are handled here; any other subcommand, or none, prints the usage.
int RunPlayerDetection(const CommandLine& call) {
  const auto& w = call.words();
  if (w.size() >= 2 && w[1] == "detect") return PlayerDetect(call);
  if (w.size() >= 2 && w[1] == "show") return PlayerShow(call);
  return Usage("player takes detect, show, download, add-files, delete or upload-recordings");
}

}  // namespace kl570
