/*
 * Lists the current simulated machine's device folders whose names begin with a kind and that hold
 * a device.ini, sorted by path; other machines have none.
 */
#include "platform/devices/machine_device_folders.h"

#include <algorithm>
#include <filesystem>

#include "platform/sim/simulated_machine.h"
#include "platform/win/machine.h"

namespace devices {

std::vector<std::string> MachineDeviceFolders(std::string_view kind) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  const auto* machine = dynamic_cast<const sim::SimulatedMachine*>(&win::CurrentMachine());
  if (!machine) return out;
  // With error_code, a missing devices folder yields an empty list instead of throwing.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(machine->folder()) / "devices", ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kind, 0) == 0 && fs::exists(entry.path() / "device.ini", ec)) out.push_back(entry.path().string());
  }
  // Plain string order, so player10 sorts before player2.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace devices
