// What Drivon does to PLAYERINFO for one USB disk: look it up, add it,
// remove it. The file is <program folder>\DATA\PLAYERINFO (virelo's
// playerInfoPath); its reading and writing is the music manager's.
#pragma once

#include <string>

#include "components/usb/usb_device_record.h"
#include "music/core/player_database.h"

namespace drivon {

// A record with this vendor id followed by this product id.
bool IsKnownPlayer(const std::string& playerInfo, const UsbDeviceRecord& record);
// Appends the disk (DiskWordFor, RecordName), creating the DATA folder and
// the file when missing. A disk without a drive letter is not added.
bool AddPlayer(const std::string& playerInfo, const UsbDeviceRecord& record);
// Takes its record out with everything up to the next VID line.
virelo::PlayerRemoval RemovePlayer(const std::string& playerInfo, const UsbDeviceRecord& record);

}  // namespace drivon
