// The machine's device tree as Windows keeps it in the registry: one key
// per device instance, HKLM\<enum root>\<enumerator>\<device>\<instance>,
// holding HardwareID, CompatibleIDs, ClassGUID, Class, Driver, Service,
// DeviceDesc, Mfg, LocationInformation and what else the device has; its
// driver (software) key under the class root, named by Driver. The NT
// family keeps hardware ids as REG_MULTI_SZ, Windows 9x as one text with
// commas.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/registry_hive.h"

namespace devices {

// "SYSTEM\CurrentControlSet\Enum" on the NT family, "Enum" on Windows 9x.
std::string EnumRootPath();
// "SYSTEM\CurrentControlSet\Control\Class" on the NT family,
// "System\CurrentControlSet\Services\Class" on Windows 9x.
std::string ClassRootPath();

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

struct DeviceEntry {
  std::string instanceId;  // ENUMERATOR\DEVICE\INSTANCE
  std::vector<std::string> hardwareIds;
  std::vector<std::string> compatibleIds;
  std::string classGuid;  // braced; empty: the device has no class
  std::string className;
  std::string service;
  std::string description;
  std::string manufacturer;
  std::string location;
  NamedTexts values;                 // further text values of the device key
  std::vector<std::string> subkeys;  // empty sub-keys of the device key (Control, LogConf ...)
  // A numbered driver key under the class key (NT: the class GUID, 9x: the
  // class name), the next free number, with these text values.
  bool driverKey = true;
  NamedTexts driverValues;
};

// Adds the devices in one change of the registry (a device already there
// is replaced). false when the registry cannot be written.
bool AddDevices(const std::vector<DeviceEntry>& devices);

// A device as a device information set holds it: its instance id and the
// values of its key at the time of the snapshot.
struct DeviceSnapshot {
  std::string instanceId;
  std::vector<win::RegistryValue> values;
  const win::RegistryValue* value(const std::string& name) const;
};

// The devices of one enumerator (all when empty), in the tree's order;
// nullopt for an enumerator the machine does not know.
std::optional<std::vector<DeviceSnapshot>> SnapshotDevices(const std::string& enumerator);

// Takes a device out of the tree: its key with everything under it, its
// driver key, and the device and enumerator keys it leaves empty.
// ERROR_NO_SUCH_DEVINST when it is not there.
win::DWORD RemoveDeviceNode(const std::string& instanceId);

// Hardware or compatible ids of a key value in either family's form.
std::vector<std::string> IdList(const win::RegistryValue& value);

}  // namespace devices
