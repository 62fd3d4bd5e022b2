// The options that give a simulated USB disk its identity, shared by
// `vplayer add` and `usb add-disk`: --vid HEX, --pid HEX, --manufacturer T,
// --usb-name T, --description T, --scsi-vendor T, --scsi-product T,
// --scsi-revision T. Texts arrive in UTF-8 and are kept so in device.ini.
#pragma once

#include <string>

#include "platform/devices/usb_identity.h"
#include "tools/kl570/command_line.h"

namespace kl570 {

struct ScsiTexts {
  std::string vendor, product, revision;
};

// Takes the options that were given; false with the usage message printed
// (exit code 2 in *rc).
bool ReadUsbOptions(const CommandLine& call, devices::UsbIdentity& usb, ScsiTexts& scsi, int* rc);

// The valued options above, for main's table.
inline constexpr const char* kUsbValuedOptions[] = {"vid",         "pid",         "manufacturer", "usb-name",
                                                    "description", "scsi-vendor", "scsi-product", "scsi-revision"};

}  // namespace kl570
