// RemoveLegacyPlayerRemnants and RemovePlayerRemnants: device entries and
// registry remnants of an older player, and of this player's programs.
#include "driverinst/debug_output.h"
#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/registry_places.h"
#include "driverinst/registry_values.h"
#include "driverinst/text_helpers.h"
#include "driverinst/windows_version.h"
#include "platform/win/registry.h"

namespace pellion {

// Returns 0 on every path, including an out-of-range index.
int RemoveLegacyPlayerRemnants(int index) {
  std::uint16_t i = static_cast<std::uint16_t>(index);
  if (i >= kLegacyPlayerCount) return 0;
  const LegacyPlayerRecord& r = kLegacyPlayers[i];
  const char* model = r.model;
  const char* products[2] = {kLegacyUsbProducts[0], kLegacyUsbProducts[1]};

  // The Windows 9x enumeration tree of its old driver.
  char key[2][win::MAX_PATH];
  // Builds one path per product id, under the model's own enumerator and with the legacy vendor.
  for (int p = 0; p < 2; ++p) FormatInto(key[p], "Enum\\%s\\VEN_%s&DEV_%s", model, kLegacyUsbVendor, products[p]);
  // SCSI devices are removed only when either 9x enumeration key exists. Their name is the
  // record's vendor field joined to the id made from the model.
  if (KeyExists(win::HKEY_LOCAL_MACHINE, key[0]) || KeyExists(win::HKEY_LOCAL_MACHINE, key[1])) {
    char scsiId[12], scsiName[24];
    MakeScsiDeviceId(scsiId, model);
    FormatInto(scsiName, "%s%s", r.vendor, scsiId);
    RemoveDevicesByEnumerator("SCSI", scsiName, nullptr);
    DestroyScsiKeys(scsiName);
  }
  char prefix[win::MAX_PATH];
  for (const char* product : products)
    if (FormatInto(prefix, "%s\\VEN_%s&DEV_%s", model, kLegacyUsbVendor, product))
      RemoveDevicesByEnumerator(model, prefix, nullptr);
  // Only the USB devices are filtered by the record's class GUID; the model-enumerated ones above
  // are removed by prefix alone.
  for (const char* product : products)
    if (FormatInto(prefix, "USB\\Vid_%s&Pid_%s", kLegacyUsbVendor, product))
      RemoveDevicesByEnumerator("USB", prefix, r.classGuid);

  bool nt = IsNtFamily();
  // The NT family keeps enumeration under CurrentControlSet, while 9x keeps it at HKLM\Enum.
  const char* usbRoot = nt ? "SYSTEM\\CurrentControlSet\\Enum\\USB" : "Enum\\USB";
  for (const char* product : {products[1], products[0]}) {
    char usbKey[32];
    FormatInto(usbKey, "Vid_%s&Pid_%s", kLegacyUsbVendor, product);
    DeleteKeyTree(win::HKEY_LOCAL_MACHINE, usbRoot, usbKey, r.classGuid);
  }
  // The model's own enumerator tree is deleted after both USB keys.
  DeleteKeyTree(win::HKEY_LOCAL_MACHINE, nt ? "SYSTEM\\CurrentControlSet\\Enum" : "Enum", model, r.classGuid);

  win::HKEY database;
  // If the critical device database cannot be opened, its entries are skipped. The tree deletions
  // above still stand.
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase", 0,
                         win::KEY_ALL_ACCESS, &database) != win::ERROR_SUCCESS)
    return 0;
  for (const char* product : products) {
    char entry[48];
    // Entries are named model#ven_vendor&dev_product, one for each of the two products.
    if (FormatInto(entry, "%s#ven_%s&dev_%s", model, kLegacyUsbVendor, product)) win::RegDeleteKeyA(database, entry);
  }
  win::RegCloseKey(database);
  return 0;
}

int RemovePlayerRemnants(const char* productName) {
  // Menu-order subkeys are removed only for a non-empty name. The application paths below are
  // deleted in every case.
  if (productName && *productName)
    for (const char* menuOrder : kMenuOrderKeys) DeleteSubKeys(win::HKEY_CURRENT_USER, menuOrder, {productName});
  DeleteSubKeys(win::HKEY_LOCAL_MACHINE, kAppPathsKey,
                {"Kvrx3Format.exe", "Kvrx3Update.exe", "KvUsbMscFormat.exe", "KvUsbMscUpdate.exe", "Pendrel.exe"});
  // Always returns 1 after flushing HKLM.
  win::RegFlushKey(win::HKEY_LOCAL_MACHINE);
  Debug("Completed remnant search\n");
  return 1;
}

}  // namespace pellion
