/*
 * Writes device instance keys and their driver keys into the local machine hive, reads them back
 * as snapshots, and removes them again. Every operation runs inside one access callback on the
 * HKEY_LOCAL_MACHINE hive, and the writers report a change through its flag. NtFamily decides the
 * enum root, the class root, the class key's name and the form of the id lists. addDevice links an
 * instance to its driver key through the Driver value "<class key>\<number>", and RemoveDeviceNode
 * follows that same value to delete the driver key.
 */
#include "platform/devices/setup/device_tree.h"

#include <cstdio>

#include "platform/devices/setup/registry_tree.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/registry.h"
#include "platform/win/setupapi.h"

namespace devices {
namespace {

using win::RegistryKey;
using win::RegistryValue;

// An empty text writes no value at all, so an unset DeviceEntry field leaves no empty value
// behind; stored texts carry their closing NUL.
void setText(RegistryKey& key, const std::string& name, const std::string& text) {
  if (!text.empty()) SetKeyValue(key, name, win::REG_SZ, text + '\0');
}

// NT: each id ends in a NUL and the list gets one more, so {"A","B"} becomes "A\0B\0\0" as
// REG_MULTI_SZ; 9x: "A,B\0" as REG_SZ. An empty list writes nothing.
void setIds(RegistryKey& key, const std::string& name, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  std::string data;
  if (NtFamily()) {
    for (const std::string& id : ids) data += id + '\0';
    data += '\0';
    SetKeyValue(key, name, win::REG_MULTI_SZ, data);
    return;
  }
  for (const std::string& id : ids) data += (data.empty() ? "" : ",") + id;
  SetKeyValue(key, name, win::REG_SZ, data + '\0');
}

// The first free four-digit number under a class key.
std::string freeDriverNumber(const RegistryKey& classKey) {
  // Counts up from 0000 and takes the first name with no child, so gaps are reused: children 0000
  // and 0002 give 0001.
  for (int n = 0;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", n);
    if (!classKey.child(name)) return name;
  }
}

void addDevice(RegistryKey& top, const DeviceEntry& d) {
  std::vector<std::string> instancePath = KeyPathNames(EnumRootPath());
  std::vector<std::string> id = KeyPathNames(d.instanceId);
  instancePath.insert(instancePath.end(), id.begin(), id.end());
  RegistryKey& key = *MakeKey(top, instancePath);
  // Clearing the key's values and sub-keys is what makes a device that is already there get
  // replaced rather than merged.
  key.values.clear();
  key.children.clear();
  setIds(key, "HardwareID", d.hardwareIds);
  setIds(key, "CompatibleIDs", d.compatibleIds);
  setText(key, "ClassGUID", d.classGuid);
  setText(key, "Class", d.className);
  setText(key, "Service", d.service);
  setText(key, "DeviceDesc", d.description);
  setText(key, "Mfg", d.manufacturer);
  setText(key, "LocationInformation", d.location);
  for (const auto& [name, text] : d.values) setText(key, name, text);
  for (const std::string& sub : d.subkeys) MakeKey(key, {sub});

  // The class key is named by the class GUID on NT and by the class name on 9x; with neither, or
  // with driverKey false, no driver key and no Driver value are written.
  std::string classKeyName = NtFamily() ? d.classGuid : d.className;
  if (!d.driverKey || classKeyName.empty()) return;
  std::vector<std::string> classPath = KeyPathNames(ClassRootPath());
  classPath.push_back(classKeyName);
  RegistryKey& classKey = *MakeKey(top, classPath);
  // Only the first device of a class sets the NT class key's Class value; later devices leave it
  // as it is.
  if (NtFamily() && !classKey.value("Class")) setText(classKey, "Class", d.className);
  std::string number = freeDriverNumber(classKey);
  RegistryKey& driver = *MakeKey(classKey, {number});
  for (const auto& [name, text] : d.driverValues) setText(driver, name, text);
  // Driver holds the path relative to the class root, e.g. "{guid}\0001"; RemoveDeviceNode splits
  // it the same way to find the key.
  setText(key, "Driver", classKeyName + "\\" + number);
}

}  // namespace

std::string EnumRootPath() { return NtFamily() ? "SYSTEM\\CurrentControlSet\\Enum" : "Enum"; }

std::string ClassRootPath() {
  return NtFamily() ? "SYSTEM\\CurrentControlSet\\Control\\Class" : "System\\CurrentControlSet\\Services\\Class";
}

const RegistryValue* DeviceSnapshot::value(const std::string& name) const {
  // Names compare without regard to case under the ANSI code page, and the first match wins.
  win::UINT cp = win::GetACP();
  for (const RegistryValue& v : values)
    if (win::AnsiEqualNoCase(v.name, name, cp)) return &v;
  return nullptr;
}

bool AddDevices(const std::vector<DeviceEntry>& devices) {
  win::LONG rc = win::HiveOf(win::HKEY_LOCAL_MACHINE)->access([&](RegistryKey& top, bool& changed) -> win::LONG {
    for (const DeviceEntry& d : devices) addDevice(top, d);
    // Only an empty list reports no change.
    changed = !devices.empty();
    return win::ERROR_SUCCESS;
  });
  return rc == win::ERROR_SUCCESS;
}

std::optional<std::vector<DeviceSnapshot>> SnapshotDevices(const std::string& enumerator) {
  std::optional<std::vector<DeviceSnapshot>> result;
  win::HiveOf(win::HKEY_LOCAL_MACHINE)->access([&](RegistryKey& top, bool&) -> win::LONG {
    RegistryKey* root = FindKey(top, KeyPathNames(EnumRootPath()));
    std::vector<const RegistryKey*> enumerators;
    if (!enumerator.empty()) {
      const RegistryKey* one = root ? root->child(enumerator) : nullptr;
      // A named enumerator that is missing leaves result as nullopt; with an empty name and no
      // enum root, the result is an empty vector instead.
      if (!one) return win::ERROR_SUCCESS;
      enumerators.push_back(one);
    } else if (root) {
      for (const auto& e : root->children) enumerators.push_back(e.get());
    }
    result.emplace();
    // Walks exactly three levels, enumerator, device, instance, and copies each instance's values
    // into its snapshot.
    for (const RegistryKey* e : enumerators)
      for (const auto& device : e->children)
        for (const auto& instance : device->children)
          result->push_back(DeviceSnapshot{e->name + "\\" + device->name + "\\" + instance->name, instance->values});
    return win::ERROR_SUCCESS;
  });
  return result;
}

win::DWORD RemoveDeviceNode(const std::string& instanceId) {
  std::vector<std::string> id = KeyPathNames(instanceId);
  // Only a three-part id such as "ROOT\DEV\0000" can name an instance key.
  if (id.size() != 3) return win::ERROR_NO_SUCH_DEVINST;
  return static_cast<win::DWORD>(
      win::HiveOf(win::HKEY_LOCAL_MACHINE)->access([&](RegistryKey& top, bool& changed) -> win::LONG {
        RegistryKey* root = FindKey(top, KeyPathNames(EnumRootPath()));
        RegistryKey* enumerator = root ? root->child(id[0]) : nullptr;
        RegistryKey* device = enumerator ? enumerator->child(id[1]) : nullptr;
        RegistryKey* instance = device ? device->child(id[2]) : nullptr;
        if (!instance) return static_cast<win::LONG>(win::ERROR_NO_SUCH_DEVINST);
        std::string driver = KeyText(instance->value("Driver"));
        RemoveSubKey(*device, id[2]);
        // Prunes upward: a device key, and then an enumerator key, left with neither sub-keys nor
        // values goes as well.
        if (device->children.empty() && device->values.empty()) RemoveSubKey(*enumerator, id[1]);
        if (enumerator->children.empty() && enumerator->values.empty()) RemoveSubKey(*root, id[0]);
        std::vector<std::string> driverKey = KeyPathNames(driver);
        if (!driverKey.empty()) {
          std::vector<std::string> classPath = KeyPathNames(ClassRootPath());
          // All parts but the last lead to the class key and the last names the numbered key:
          // "{guid}\0003" removes 0003 under the class root's {guid}; a missing class key is
          // passed over.
          classPath.insert(classPath.end(), driverKey.begin(), driverKey.end() - 1);
          if (RegistryKey* classKey = FindKey(top, classPath)) RemoveSubKey(*classKey, driverKey.back());
        }
        changed = true;
        return win::ERROR_SUCCESS;
      }));
}

std::vector<std::string> IdList(const RegistryValue& value) {
  std::vector<std::string> ids;
  char separator = value.type == win::REG_MULTI_SZ ? '\0' : ',';
  // Any other value type yields no ids.
  if (value.type != win::REG_MULTI_SZ && value.type != win::REG_SZ) return ids;
  std::string data = value.data;
  // A REG_SZ is cut at its first NUL and split at commas; empty entries such as those in "A,,B"
  // are dropped, giving A and B.
  if (value.type == win::REG_SZ) data = data.substr(0, data.find('\0'));
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find(separator, start);
    if (end == std::string::npos) end = data.size();
    // In a REG_MULTI_SZ an empty string ends the list, so "A\0B\0\0" gives A and B.
    if (end == start && separator == '\0') break;  // the list's closing NUL
    std::string id = data.substr(start, end - start);
    if (!id.empty()) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

}  // namespace devices
