// Device information sets over the machine's device tree.
#include <cstring>
#include <memory>

#include "platform/devices/setup/device_tree.h"
#include "platform/win/kernel_object.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/setupapi.h"

namespace win {
namespace {

// Handle object for a device information set. It holds a copy of the matching devices taken when
// the set is made, so later tree changes, including removals through this set, change neither its
// members nor their indexes.
class DeviceSetObject : public KernelObject {
 public:
  std::vector<devices::DeviceSnapshot> devices;
};

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

GUID classOf(const devices::DeviceSnapshot& device) {
  // The GUID starts value-initialized and stays so when ClassGUID is missing or not a string. The
  // string is cut at its first NUL before parsing.
  GUID guid{};
  const RegistryValue* v = device.value("ClassGUID");
  if (v && (v->type == REG_SZ || v->type == REG_EXPAND_SZ)) GuidFromString(v->data.substr(0, v->data.find('\0')), guid);
  return guid;
}

// The device a caller's record names in its set, or null (last error set).
const devices::DeviceSnapshot* deviceOf(HDEVINFO set, const SP_DEVINFO_DATA* data,
                                        std::shared_ptr<DeviceSetObject>& object) {
  object = HandleAs<DeviceSetObject>(set);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Reserved carries the member index written by SetupDiEnumDeviceInfo. A wrong cbSize yields
  // ERROR_INVALID_USER_BUFFER; a null record or an index past the set yields
  // ERROR_INVALID_PARAMETER.
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->Reserved >= object->devices.size()) {
    SetLastError(data && data->cbSize != sizeof(SP_DEVINFO_DATA) ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &object->devices[data->Reserved];
}

// A property as the setup library reports it: texts with their NUL, id
// lists as REG_MULTI_SZ whichever form the registry keeps them in.
bool propertyOf(const devices::DeviceSnapshot& device, DWORD property, DWORD& type, std::string& data) {
  // Only these four properties are known. Any other gives false, which the caller reports as
  // ERROR_INVALID_DATA.
  const char* name = property == SPDRP_HARDWAREID             ? "HardwareID"
                     : property == SPDRP_CLASSGUID            ? "ClassGUID"
                     : property == SPDRP_DRIVER               ? "Driver"
                     : property == SPDRP_LOCATION_INFORMATION ? "LocationInformation"
                                                              : nullptr;
  const RegistryValue* v = name ? device.value(name) : nullptr;
  if (!v) return false;
  if (property == SPDRP_HARDWAREID) {
    std::vector<std::string> ids = devices::IdList(*v);
    if (ids.empty()) return false;
    type = REG_MULTI_SZ;
    data.clear();
    // Example: ids A and B become "A\0B\0\0", 5 bytes: each id with its NUL, plus one more NUL to
    // end the list.
    for (const std::string& id : ids) data += id + '\0';
    data += '\0';
    return true;
  }
  if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) return false;
  type = REG_SZ;
  // Text is cut at its first NUL and given exactly one, so "PCI\0x" becomes "PCI\0", 4 bytes.
  data = v->data.substr(0, v->data.find('\0')) + '\0';
  return true;
}

}  // namespace

HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, LPCSTR Enumerator, HWND, DWORD Flags) {
  // Only DIGCF_ALLCLASSES is understood, and without it a class GUID is required. This also keeps
  // the *ClassGuid below from being reached through a null pointer.
  if ((Flags & ~DIGCF_ALLCLASSES) || (!ClassGuid && !(Flags & DIGCF_ALLCLASSES))) {
    SetLastError(Flags & ~DIGCF_ALLCLASSES ? ERROR_INVALID_FLAGS : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = devices::SnapshotDevices(Enumerator ? Enumerator : "");
  if (!snapshot) {
    SetLastError(ERROR_INVALID_DATA);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_shared<DeviceSetObject>();
  for (devices::DeviceSnapshot& device : *snapshot)
    if ((Flags & DIGCF_ALLCLASSES) || classOf(device) == *ClassGuid) set->devices.push_back(std::move(device));
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(set);
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, SP_DEVINFO_DATA* DeviceInfoData) {
  auto set = HandleAs<DeviceSetObject>(DeviceInfoSet);
  if (!set) return fail(ERROR_INVALID_HANDLE);
  if (!DeviceInfoData) return fail(ERROR_INVALID_PARAMETER);
  if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(ERROR_INVALID_USER_BUFFER);
  if (MemberIndex >= set->devices.size()) return fail(ERROR_NO_MORE_ITEMS);
  DeviceInfoData->ClassGuid = classOf(set->devices[MemberIndex]);
  // DevInst is the index plus one, so the first member gets 1 rather than 0. Reserved keeps the
  // plain index that deviceOf reads back.
  DeviceInfoData->DevInst = MemberIndex + 1;
  DeviceInfoData->Reserved = MemberIndex;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData, DWORD Property,
                                       LPDWORD PropertyRegDataType, BYTE* PropertyBuffer, DWORD PropertyBufferSize,
                                       LPDWORD RequiredSize) {
  std::shared_ptr<DeviceSetObject> set;
  const devices::DeviceSnapshot* device = deviceOf(DeviceInfoSet, DeviceInfoData, set);
  if (!device) return FALSE;
  // A null buffer is allowed only with size zero, which makes the call a size query. data always
  // holds at least a NUL, so the call then fails with ERROR_INSUFFICIENT_BUFFER after the type and
  // required size are filled in.
  if (!PropertyBuffer && PropertyBufferSize) return fail(ERROR_INVALID_PARAMETER);
  DWORD type = 0;
  std::string data;
  if (!propertyOf(*device, Property, type, data)) return fail(ERROR_INVALID_DATA);
  if (PropertyRegDataType) *PropertyRegDataType = type;
  if (RequiredSize) *RequiredSize = static_cast<DWORD>(data.size());
  if (PropertyBufferSize < data.size()) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(PropertyBuffer, data.data(), data.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiCallClassInstaller(DWORD InstallFunction, HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData) {
  std::shared_ptr<DeviceSetObject> set;
  // set keeps the object alive while device points into its list.
  const devices::DeviceSnapshot* device = deviceOf(DeviceInfoSet, DeviceInfoData, set);
  if (!device) return FALSE;
  if (InstallFunction != DIF_REMOVE) return fail(ERROR_INVALID_PARAMETER);
  // The device leaves the tree, but its entry stays in this set and keeps its index.
  DWORD rc = devices::RemoveDeviceNode(device->instanceId);
  if (rc != ERROR_SUCCESS) return fail(rc);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  if (!HandleAs<DeviceSetObject>(DeviceInfoSet)) return fail(ERROR_INVALID_HANDLE);
  ReleaseHandle(DeviceInfoSet);
  return TRUE;
}

}  // namespace win
