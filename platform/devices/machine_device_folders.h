// The folders of a simulated machine's virtual devices: devices/<kind>N,
// each holding its device.ini. None on the host machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devices {

// The device folders whose names start with `kind` ("player", "cdrom"),
// every one for an empty kind, in name order.
std::vector<std::string> MachineDeviceFolders(std::string_view kind = {});

}  // namespace devices
