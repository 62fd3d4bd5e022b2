// kl570 vplayer plug | unplug [--player N]: the player's drive letter comes
// and goes with it, as GetLogicalDrives shows.
#include <cstdio>

#include "platform/devices/usb_disks.h"
#include "platform/win/volumes.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/vplayer_commands.h"

namespace kl570 {

int VplayerPlug(const CommandLine& call, bool plugged) {
  if (call.words().size() != 2) return Usage("vplayer plug and unplug take only --player N");
  SelectMachineOf(call);
  auto folder = ChosenPlayerFolder(call);
  if (!folder) return 1;
  std::string error;
  if (!devices::SetDevicePlugged(*folder, plugged, &error)) return Fail(error);
  std::printf("%s %s; drive mask 0x%.8x\n", folder->c_str(), plugged ? "plugged in" : "unplugged",
              static_cast<unsigned>(win::GetLogicalDrives()));
  return 0;
}

}  // namespace kl570
