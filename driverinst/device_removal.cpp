// Removing devices through the setup library: RemoveDevicesByEnumerator,
// RemoveDeviceForDeviceType, RemoveDeviceRegEntries and
// RemoveVolumeRegEntries.
#include <cstring>

#include "driverinst/debug_output.h"
#include "driverinst/hardware_ids.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/player_identity.h"
#include "driverinst/registry_values.h"
#include "driverinst/text_helpers.h"
#include "driverinst/windows_version.h"
#include "platform/win/device_classes.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/setupapi.h"

namespace pellion {
namespace {

// out is emptied first and again on failure, so callers can compare it even when the read fails.
bool readText(win::HDEVINFO set, win::SP_DEVINFO_DATA& device, win::DWORD property, char* out, win::DWORD size) {
  out[0] = 0;
  if (win::SetupDiGetDeviceRegistryPropertyA(set, &device, property, nullptr, reinterpret_cast<win::BYTE*>(out), size,
                                             nullptr))
    return true;
  out[0] = 0;
  return false;
}

// A null class lists every class under the enumerator; otherwise the string is turned into a GUID
// and only that class is listed.
win::HDEVINFO devicesOf(const char* classGuid, const char* enumerator) {
  win::GUID guid{};
  if (!classGuid) return win::SetupDiGetClassDevsA(nullptr, enumerator, nullptr, win::DIGCF_ALLCLASSES);
  win::GuidFromString(classGuid, guid);
  return win::SetupDiGetClassDevsA(&guid, enumerator, nullptr, 0);
}

}  // namespace

void RemoveDevicesByEnumerator(const char* enumerator, const char* idPrefix, const char* classGuid) {
  // Null or empty input returns at once, since an empty prefix would match every id.
  if (!enumerator || !idPrefix || !*idPrefix) return;
  DebugF("\nSearching for: %s \\ %s\n", enumerator, idPrefix);
  win::HDEVINFO set = win::SetupDiGetClassDevsA(nullptr, enumerator, nullptr, win::DIGCF_ALLCLASSES);
  if (set == win::INVALID_HANDLE_VALUE) {
    Debug("\nGetClassDevs failed\n");
    return;
  }
  // The class is checked only under a USB enumerator; a mismatch skips the device's remaining ids.
  bool checkClass = classGuid && StartsWithNoCase(enumerator, "USB");
  // The Enum registry key is deleted only on non-NT systems under a SCSI enumerator.
  bool removeScsiKey = !IsNtFamily() && StartsWithNoCase(enumerator, "SCSI");
  HardwareIdReader reader(512);
  win::SP_DEVINFO_DATA device{sizeof device, {}, 0, 0};
  for (win::DWORD i = 0; win::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    HardwareIdReader::Result result = reader.read(set, device);
    // kSkipDevice moves to the next device; kEndEnumeration ends the walk.
    if (result == HardwareIdReader::kSkipDevice) continue;
    if (result == HardwareIdReader::kEndEnumeration) break;
    // Each id starting with the prefix leads to a remove call and, on the SCSI path, to deleting
    // the key named after that id.
    for (const char* id : reader.ids()) {
      if (!StartsWithNoCase(id, idPrefix)) continue;
      if (checkClass) {
        char guid[64];
        readText(set, device, win::SPDRP_CLASSGUID, guid, sizeof guid);
        if (!EqualsNoCase(guid, classGuid)) {
          Debug("Mismatched\n");
          break;
        }
        Debug("Matched\n");
      }
      Debug(win::SetupDiCallClassInstaller(win::DIF_REMOVE, set, &device) ? "Removed\n"
                                                                          : "CallClassInstaller failed\n");
      char key[win::MAX_PATH];
      // For enumerator SCSI and id X the key is "Enum\SCSI\X"; it is tried only when FormatInto
      // succeeds.
      if (removeScsiKey && FormatInto(key, "Enum\\%s\\%s", enumerator, id)) {
        if (win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, key) == win::ERROR_SUCCESS)
          Debug("DeleteKey OK\n");
        else
          DebugF("delete key failed %s", key);
      }
    }
  }
  win::SetupDiDestroyDeviceInfoList(set);
  Debug("\nDone\n");
}

// Returns 1 when the walk ends with a last error set, 0 otherwise, including a failed list or an
// empty prefix.
int RemoveDeviceForDeviceType(const char* hardwareIdPrefix, int deviceType) {
  DebugF("Trying to remove: %s", hardwareIdPrefix ? hardwareIdPrefix : "");
  win::HDEVINFO set = win::INVALID_HANDLE_VALUE;
  // An unknown type, or USBSTOR on a system neither NT-family nor Me, leaves set invalid and
  // returns 0.
  switch (deviceType) {
    case kDeviceTypeUsb:
      Debug("DeviceType: DEVICETYPE_USB\n");
      set = devicesOf(win::kUsbDeviceClass, "USB");
      break;
    case kDeviceTypeScsi:
      Debug("DeviceType: DEVICETYPE_SCSI\n");
      set = devicesOf(win::kScsiAdapterClass, nullptr);
      break;
    case kDeviceTypeDisk:
      Debug("DeviceType: DEVICETYPE_DISK\n");
      set = devicesOf(win::kDiskDriveClass, "SCSI");
      break;
    case kDeviceTypeUsbStorage:
      Debug("DeviceType: DEVICETYPE_USBSTOR\n");
      if (IsNtFamily()) {
        set = devicesOf(win::kDiskDriveClass, "USBSTOR");
      } else if (IsWindowsMe()) {
        Debug("Windows Me\n");
        set = devicesOf(nullptr, "USBSTOR");
      }
      break;
    case kDeviceTypeVolume:
      Debug("DeviceType: DEVICETYPE_VOLUME\n");
      set = devicesOf(win::kVolumeClass, "STORAGE");
      break;
  }
  if (set == win::INVALID_HANDLE_VALUE) {
    Debug("GetClassDevs failed\n");
    return 0;
  }
  // An empty prefix would match every device of the type.
  if (!hardwareIdPrefix || !*hardwareIdPrefix) {
    win::SetupDiDestroyDeviceInfoList(set);
    return 0;
  }
  // The driver's class key lives under a different root on NT-family and 9x systems.
  const char* classRoot =
      IsNtFamily() ? "System\\CurrentControlSet\\Control\\Class\\%s" : "System\\CurrentControlSet\\Services\\Class\\%s";
  HardwareIdReader reader(1024);
  win::SP_DEVINFO_DATA device{sizeof device, {}, 0, 0};
  for (win::DWORD i = 0; win::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    HardwareIdReader::Result result = reader.read(set, device);
    if (result == HardwareIdReader::kSkipDevice) continue;
    if (result == HardwareIdReader::kEndEnumeration) break;
    bool matches = false;
    // A device matches when any of its ids starts with the prefix, so it is removed at most once.
    for (const char* id : reader.ids()) matches = matches || StartsWithNoCase(id, hardwareIdPrefix);
    if (!matches) continue;
    Debug("Found\n");
    char driver[128], driverKey[win::MAX_PATH], location[128];
    // The driver key name is read before DIF_REMOVE and used after it to delete the class key.
    bool haveDriver = readText(set, device, win::SPDRP_DRIVER, driver, sizeof driver) && *driver &&
                      FormatInto(driverKey, classRoot, driver);
    if (readText(set, device, win::SPDRP_LOCATION_INFORMATION, location, sizeof location))
      DebugF("Location Info:%s", location);
    Debug(win::SetupDiCallClassInstaller(win::DIF_REMOVE, set, &device)
              ? "Removed\n"
              : "SetupDiCallClassInstaller(DIF_REMOVE) failed\n");
    if (haveDriver)
      Debug(win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, driverKey) == win::ERROR_SUCCESS ? "Deleted\n"
                                                                                         : "Delete failed\n");
  }
  // A walk to the end of the list leaves the setup library's code for it.
  bool ended = win::GetLastError() != win::ERROR_SUCCESS;
  // The last error is read before the list is destroyed, since that call can set it again.
  win::SetupDiDestroyDeviceInfoList(set);
  return ended ? 1 : 0;
}

int RemoveDeviceRegEntries() {
  // Only Windows 95 and 98 get these removals; the result is 0 in every case.
  if (!IsWindows9598()) return 0;
  char scsiName[20];
  // The vendor followed by at most 11 bytes of the product; vendor "ABC" and product "XYZ" give
  // "ABCXYZ".
  FormatInto(scsiName, "%s%.11s", kPlayerScsiVendor, kPlayerScsiProduct);
  RemoveDevicesByEnumerator("SCSI", scsiName, nullptr);
  char usbId[32];
  FormatInto(usbId, "USB\\%s", kPlayerUsbId);
  RemoveDevicesByEnumerator("USB", usbId, nullptr);
  return 0;
}

int RemoveVolumeRegEntries() {
  Debug("\nDeleting Volume registry entries\n");
  char vendor[16], product[32], prefix[64];
  // Copies are cut to their buffers and trailing blanks trimmed; vendor "V " and product "P " give
  // prefix "Disk&Ven_V&Prod_P&Rev".
  CopyCut(vendor, sizeof vendor, kPlayerScsiVendor);
  CopyCut(product, sizeof product, kPlayerScsiProduct);
  TrimTrailingBlanks(vendor);
  TrimTrailingBlanks(product);
  FormatInto(prefix, "Disk&Ven_%s&Prod_%s&Rev", vendor, product);

  win::HKEY usbstor;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USBSTOR", 0, win::KEY_ALL_ACCESS,
                         &usbstor) != win::ERROR_SUCCESS)
    return 0;
  char name[256];
  bool found = false;
  // Walks the USBSTOR subkeys until one starts with the prefix; a name too long for the buffer
  // (ERROR_MORE_DATA) is passed over without ending the walk.
  for (win::DWORD i = 0; !found; ++i) {
    win::DWORD length = sizeof name;
    win::LONG rc = win::RegEnumKeyExA(usbstor, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != win::ERROR_SUCCESS && rc != win::ERROR_MORE_DATA) break;
    found = rc == win::ERROR_SUCCESS && StartsWithNoCase(name, prefix);
  }
  win::HKEY productKey;
  // name holds the matched key only when found is true.
  if (!found || win::RegOpenKeyExA(usbstor, name, 0, win::KEY_ALL_ACCESS, &productKey) != win::ERROR_SUCCESS) {
    win::RegCloseKey(usbstor);
    return 0;
  }
  char instanceName[256];
  for (win::DWORD i = 0;; ++i) {
    win::DWORD length = sizeof instanceName;
    win::LONG rc = win::RegEnumKeyExA(productKey, i, instanceName, &length, nullptr, nullptr, nullptr, nullptr);
    // Instance names too long for the buffer are skipped.
    if (rc == win::ERROR_MORE_DATA) continue;
    if (rc != win::ERROR_SUCCESS) break;
    win::HKEY instance, media;
    char parentIdPrefix[32], driver[64], mediaPath[win::MAX_PATH], mediaName[48], driverKey[win::MAX_PATH];
    if (win::RegOpenKeyExA(productKey, instanceName, 0, win::KEY_READ, &instance) != win::ERROR_SUCCESS) continue;
    bool hasPrefix = ReadTextValue(instance, "ParentIdPrefix", parentIdPrefix, sizeof parentIdPrefix);
    win::RegCloseKey(instance);
    // The media key is RemovableMedia\<ParentIdPrefix>&RM.
    if (!hasPrefix || !FormatInto(mediaName, "%s&RM", parentIdPrefix) ||
        !FormatInto(mediaPath, "SYSTEM\\CurrentControlSet\\Enum\\STORAGE\\RemovableMedia\\%s", mediaName) ||
        win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, mediaPath, 0, win::KEY_ALL_ACCESS, &media) != win::ERROR_SUCCESS)
      continue;
    if (!ReadTextValue(media, "Driver", driver, sizeof driver) || !*driver ||
        !FormatInto(driverKey, "SYSTEM\\CurrentControlSet\\Control\\Class\\%s", driver)) {
      win::RegCloseKey(media);
      continue;
    }
    // Subkeys go before the key itself, since RegDeleteKeyA on NT-family systems does not remove a
    // key that still has subkeys; the media key is deleted from its parent after it is closed.
    win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, driverKey);
    win::RegDeleteKeyA(media, "Control");
    win::RegDeleteKeyA(media, "LogConf");
    win::RegCloseKey(media);
    win::HKEY removableMedia;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\STORAGE\\RemovableMedia", 0,
                           win::KEY_ALL_ACCESS, &removableMedia) == win::ERROR_SUCCESS) {
      win::RegDeleteKeyA(removableMedia, mediaName);
      win::RegCloseKey(removableMedia);
    }
  }
  win::RegCloseKey(productKey);
  win::RegCloseKey(usbstor);
  Debug("Key closed.  Returning\n");
  return 0;
}

}  // namespace pellion
