// Pellion's exports and the operations they share, in namespace pellion:
// the library's exports call these, and the tests call them directly.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace pellion {

int RegisterInf(const char* directory, const char* fileName);
int UpdateInf(const char* directory, const char* fileName);
int CopyKvumsInfVIDPIDs(const char* infPath, const char* outputPath);
int CheckServiceName(const char* serviceName);
int InstallFilter(const char* serviceName, const char* driverPath);
int RemoveFilter(const char* serviceName, const char* unused);

int FindLegacyPlayers(std::uint16_t* index, char* displayName);
int RemoveInstalledLegacyPlayer(int index, char* displayName);
int RemoveLegacyPlayerHook();
int RemoveLegacyPlayerDrivers();
int RemoveLegacyPlayerRemnants(int index);
int RemovePlayerRemnants(const char* productName);
int RemoveDeviceForDeviceType(const char* hardwareIdPrefix, int deviceType);
int RemoveDeviceRegEntries();
int RemoveVolumeRegEntries();

// Device types of RemoveDeviceForDeviceType (4 is none).
enum DeviceType {
  kDeviceTypeUsb = 0,
  kDeviceTypeScsi = 1,
  kDeviceTypeDisk = 2,
  kDeviceTypeUsbStorage = 3,
  kDeviceTypeVolume = 5
};

// Removes through the class installer the devices of one enumerator
// whose hardware id starts with idPrefix (under a "USB" enumerator only
// those of classGuid, when one is given).
void RemoveDevicesByEnumerator(const char* enumerator, const char* idPrefix, const char* classGuid);
// Deletes root\parentPath\keyName with all its sub-keys; with a class GUID
// only when one of its sub-keys carries that ClassGUID.
void DeleteKeyTree(win::HKEY root, const char* parentPath, const char* keyName, const char* classGuid);
// Deletes the SCSI enumeration keys whose names start with idPrefix.
void DestroyScsiKeys(const char* idPrefix);
// Deletes the plain files of a folder, then the folder.
void DeleteFolderFiles(const char* folder);
void DeleteLegacyDriverFiles();
// The first 11 characters of model, "_" in every position past its end;
// out holds 12 bytes.
void MakeScsiDeviceId(char* out, const char* model);
// Removes blanks from the end (a text of blanks only keeps its first).
void TrimTrailingBlanks(char* text);

}  // namespace pellion
