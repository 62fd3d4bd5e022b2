// kl570 vplayer set KNOB VALUE [--player N]: a fault knob (player_knobs.h),
// or the player's state: mode msc|recovery, vanished 0|1.
#include <cstdio>

#include "platform/devices/player/player_knobs.h"
#include "platform/devices/player/virtual_player.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/vplayer_commands.h"

namespace kl570 {

int VplayerSet(const CommandLine& call) {
  // The four words are "vplayer set KNOB VALUE". --player is an option, so it is not counted.
  if (call.words().size() != 4) return Usage("vplayer set takes a knob and its value");
  SelectMachineOf(call);
  const std::string& name = call.words()[2];
  const std::string& value = call.words()[3];
  // Checked before anything is written.
  devices::PlayerKnobs probe;
  // probe is a scratch PlayerKnobs. SetKnob on it only proves that the name and value are
  // accepted, and the probe is then dropped.
  std::string error;
  if (name == "mode") {
    if (value != "msc" && value != "recovery") return Usage("mode takes msc or recovery");
  } else if (name == "vanished") {
    if (value != "0" && value != "1") return Usage("vanished takes 0 or 1");
  } else if (!devices::SetKnob(probe, name, value, &error)) {
    std::string known;
    for (const std::string& k : devices::KnobNames()) known += " " + k;
    // Lists every knob name and adds the two state words, e.g. "bad knob (knobs: a b, mode,
    // vanished)".
    return Usage(error + " (knobs:" + known + ", mode, vanished)");
  }
  auto folder = ChosenPlayerFolder(call);
  if (!folder) return 1;
  // update hands the lambda the stored description to change in place. ok is false when the
  // changed description cannot be written back.
  bool ok = devices::VirtualPlayer::At(*folder)->update([&](devices::PlayerDescription& d) {
    if (name == "mode") {
      d.mode = value == "recovery" ? devices::PlayerMode::Recovery : devices::PlayerMode::MassStorage;
      // Changing the mode also sets appearsAt back to 0.
      d.appearsAt = 0;
    } else if (name == "vanished") {
      d.vanished = value == "1";
    } else {
      // No error text and no result check are needed here, because the same name and value already
      // passed on the probe.
      devices::SetKnob(d.knobs, name, value, nullptr);
    }
  });
  if (!ok) return Fail("cannot write the description in " + *folder);
  std::printf("%s: %s %s\n", folder->c_str(), name.c_str(), value.c_str());
  return 0;
}

}  // namespace kl570
