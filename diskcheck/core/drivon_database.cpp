/*
 * Looks up, appends and removes one USB disk's PLAYERINFO record by its vendor and product ids,
 * leaving the file work to virelo's player database functions.
 */
#include "diskcheck/core/drivon_database.h"

#include "diskcheck/core/drivon_device.h"
#include "platform/win/ansi_text.h"
#include "platform/win/crt.h"
#include "platform/win/files.h"

namespace drivon {

bool IsKnownPlayer(const std::string& playerInfo, const UsbDeviceRecord& record) {
  return virelo::PlayerInfoHasPlayer(playerInfo, record.vendorId, record.productId);
}

bool AddPlayer(const std::string& playerInfo, const UsbDeviceRecord& record) {
  if (RootOf(record).empty()) return false;
  const char* word = DiskWordFor(record);
  std::size_t slash = win::LastPathSeparator(playerInfo);
  // Creates the folder that holds the file before appending; a failing call (for one, when the
  // folder exists) is ignored, and the append alone decides the result.
  if (slash != std::string::npos) win::CreateDirectoryA(playerInfo.substr(0, slash).c_str(), nullptr);
  return virelo::AppendPlayerRecord(playerInfo, record.vendorId, record.productId, word, RecordName(record));
}

virelo::PlayerRemoval RemovePlayer(const std::string& playerInfo, const UsbDeviceRecord& record) {
  return virelo::RemovePlayerRecord(playerInfo, record.vendorId, record.productId);
}

}  // namespace drivon
