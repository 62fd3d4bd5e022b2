/*
 * Lays down the folders, registry keys, device tree and, on the NT family, the service records
 * that a fresh simulated Windows machine starts with. InstallBaseSystem runs these steps in order
 * and stops at the first failure, naming it in *error when given. Which devices, keys and folders
 * it writes depends on the family that NtFamily reports. Earlier steps stay in place when a later
 * one fails.
 */
#include "platform/devices/setup/base_system.h"

#include <vector>

#include "platform/devices/setup/device_tree.h"
#include "platform/devices/setup/inf_store.h"
#include "platform/devices/setup/service_database.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/ansi_text.h"
#include "platform/win/device_classes.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/services.h"

namespace devices {
namespace {

// Creates a folder and those above it.
bool makeFolders(const std::string& path) {
  // Each prefix of the path is created in turn from SplitPath's parts; the first part serves as
  // the root and is not created, and a folder that already exists counts as success.
  std::vector<std::string> names = win::SplitPath(path);
  if (names.empty()) return false;
  std::string part = names[0];
  for (std::size_t i = 1; i < names.size(); ++i) {
    part += "\\" + names[i];
    if (!win::CreateDirectoryA(part.c_str(), nullptr) && win::GetLastError() != win::ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

// driverValues starts with DriverDesc equal to the description; callers append loader values after
// it.
DeviceEntry device(std::string instanceId, std::vector<std::string> hardwareIds, const char* classGuid,
                   const char* className, const char* service, const char* description, const char* manufacturer) {
  DeviceEntry d;
  d.instanceId = std::move(instanceId);
  d.hardwareIds = std::move(hardwareIds);
  d.classGuid = classGuid;
  d.className = className;
  d.service = service;
  d.description = description;
  d.manufacturer = manufacturer;
  d.driverValues = {{"DriverDesc", description}};
  return d;
}

// The NT tree: host controller, root hub, disk and volume, each bound to a service name, with
// fixed instance ids.
std::vector<DeviceEntry> ntDevices() {
  DeviceEntry controller =
      device("PCI\\VEN_F570&DEV_7020&SUBSYS_00000000&REV_01\\3&267A616A&0&0A",
             {"PCI\\VEN_F570&DEV_7020&SUBSYS_00000000&REV_01", "PCI\\VEN_F570&DEV_7020&SUBSYS_00000000",
              "PCI\\VEN_F570&DEV_7020&REV_01", "PCI\\VEN_F570&DEV_7020"},
             win::kUsbDeviceClass, "USB", "usbuhci", "Standard Universal PCI to USB Host Controller",
             "(Standard USB Host Controller)");
  controller.compatibleIds = {"PCI\\CC_0C0300", "PCI\\CC_0C03"};
  controller.location = "PCI bus 0, device 1, function 2";
  DeviceEntry hub =
      device("USB\\ROOT_HUB\\4&1F4C3E5&0",
             {"USB\\ROOT_HUB&VID_F570&PID_7020&REV_0001", "USB\\ROOT_HUB&VID_F570&PID_7020", "USB\\ROOT_HUB"},
             win::kUsbDeviceClass, "USB", "usbhub", "USB Root Hub", "(Standard USB Host Controller)");
  DeviceEntry disk = device(
      "IDE\\DiskSIMULATED_DISK__________________1.0_____\\5&2C8F1A3B&0&0.0.0",
      {"IDE\\DiskSIMULATED_DISK__________________1.0_____", "IDE\\SIMULATED_DISK__________________1.0_____", "GenDisk"},
      win::kDiskDriveClass, "DiskDrive", "disk", "SIMULATED DISK", "(Standard disk drives)");
  disk.location = "0";
  DeviceEntry volume =
      device("STORAGE\\Volume\\1&30A96598&0&Signature5A3C9D21Offset7E00Length9C3FE8200", {"STORAGE\\Volume"},
             win::kVolumeClass, "Volume", "", "Generic volume", "(Standard volume)");
  return {controller, hub, disk, volume};
}

// The 9x tree has no service names: each entry names its loader in driverValues instead, and a
// SCSI adapter whose port driver IOS loads takes the volume's place.
std::vector<DeviceEntry> win9xDevices() {
  DeviceEntry controller =
      device("PCI\\VEN_F570&DEV_7020&SUBSYS_00000000&REV_01\\BUS_00&DEV_01&FUNC_02",
             {"PCI\\VEN_F570&DEV_7020&SUBSYS_00000000&REV_01", "PCI\\VEN_F570&DEV_7020&SUBSYS_00000000",
              "PCI\\VEN_F570&DEV_7020&REV_01", "PCI\\VEN_F570&DEV_7020"},
             win::kUsbDeviceClass, "USB", "", "Standard Universal PCI to USB Host Controller",
             "(Standard USB Host Controller)");
  controller.driverValues.push_back({"DevLoader", "*ntkern"});
  DeviceEntry hub =
      device("USB\\ROOT_HUB\\PCI&VEN_F570&DEV_7020&SUBSYS_00000000&REV_01&BUS_00&DEV_01&FUNC_02", {"USB\\ROOT_HUB"},
             win::kUsbDeviceClass, "USB", "", "USB Root Hub", "(Standard USB Host Controller)");
  hub.driverValues.push_back({"DevLoader", "*ntkern"});
  DeviceEntry disk =
      device("ESDI\\GENERIC_IDE__DISK_TYPE47_\\MF&CHILD0000&PCI&VEN_F570&DEV_7010&BUS_00&DEV_01&FUNC_0100", {"GenDisk"},
             win::kDiskDriveClass, "DiskDrive", "", "GENERIC IDE  DISK TYPE47", "(Standard disk drives)");
  DeviceEntry adapter = device("ROOT\\SCSIADAPTER\\0000", {"*SIM0001"}, win::kScsiAdapterClass, "SCSIAdapter", "",
                               "Simulated SCSI Host Adapter", "(Standard SCSI host adapters)");
  // The adapter's PortDriver names SIMPORT.MPD, and its DevLoader is *IOS.
  adapter.driverValues.push_back({"PortDriver", "SIMPORT.MPD"});
  adapter.driverValues.push_back({"DevLoader", "*IOS"});
  return {controller, hub, disk, adapter};
}

struct BaseService {
  const char* name;
  const char* displayName;
  // type and start hold the raw service values written to the record.
  win::DWORD type, start;
  const char* group;
  const char* imagePath;
  // The state set with SetServiceRunning after the record is written.
  bool running;
};

// Type 1 is a kernel driver and 0x20 a shared-process service; start 0 is boot, 1 system, 2
// automatic and 3 on demand. USBSTOR is written stopped.
const BaseService kNtServices[] = {
    {"atapi", "Standard IDE/ESDI Hard Disk Controller", 1, 0, "SCSI miniport", "System32\\DRIVERS\\atapi.sys", true},
    {"Disk", "Disk Driver", 1, 0, "SCSI Class", "System32\\DRIVERS\\disk.sys", true},
    {"PartMgr", "Partition Manager", 1, 0, "System Bus Extender", "System32\\DRIVERS\\partmgr.sys", true},
    {"Cdrom", "CD-ROM Driver", 1, 1, "SCSI CDROM Class", "System32\\DRIVERS\\cdrom.sys", true},
    {"usbuhci", "USB Universal Host Controller Miniport Driver", 1, 3, "Base", "System32\\DRIVERS\\usbuhci.sys", true},
    {"usbhub", "USB Standard Hub Driver", 1, 3, "Base", "System32\\DRIVERS\\usbhub.sys", true},
    {"USBSTOR", "USB Mass Storage Driver", 1, 3, "", "System32\\DRIVERS\\USBSTOR.SYS", false},
    {"Eventlog", "Event Log", 0x20, 2, "Event log", "%SystemRoot%\\system32\\services.exe", true},
};

// Keys every system has, which programs add their entries to.
bool makeStandardKeys() {
  // RegCreateKeyA also opens keys that already exist, so running this on a set-up machine
  // succeeds.
  std::vector<std::pair<win::HKEY, std::string>> keys = {
      {win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
      {win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"},
      {win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"},
      {win::HKEY_CLASSES_ROOT, "CLSID"},
      {win::HKEY_CLASSES_ROOT, "Drive\\shellex\\ContextMenuHandlers"},
  };
  std::string menuOrder = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\";
  // The Start menu order key differs by family, and only NT gets the critical device database key.
  if (NtFamily()) {
    keys.push_back({win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase"});
    keys.push_back({win::HKEY_CURRENT_USER, menuOrder + "Start Menu2\\Programs"});
  } else {
    keys.push_back({win::HKEY_CURRENT_USER, menuOrder + "Start Menu\\&Programs"});
  }
  for (const auto& [root, path] : keys) {
    win::HKEY key;
    if (win::RegCreateKeyA(root, path.c_str(), &key) != win::ERROR_SUCCESS) return false;
    win::RegCloseKey(key);
  }
  return true;
}

}  // namespace

std::string CommonProgramsFolder() {
  win::MachineSettings s = win::CurrentMachine().settings();
  // Three layouts: any non-NT platform, NT before major version 5, and NT 5 and later.
  if (s.platformId != win::VER_PLATFORM_WIN32_NT) return WindowsFolder() + "\\Start Menu\\Programs";
  if (s.osMajor < 5) return WindowsFolder() + "\\Profiles\\All Users\\Start Menu\\Programs";
  return "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
}

bool InstallBaseSystem(std::string* error) {
  std::vector<std::string> folders = {SystemFolder(), InfStoreFolder(), WindowsFolder() + "\\system32\\drivers",
                                      CommonProgramsFolder(), "C:\\Program Files"};
  // IOSUBSYS is made only on the 9x family, beside its SCSI port driver entry.
  if (!NtFamily()) folders.push_back(SystemFolder() + "\\IOSUBSYS");
  for (const std::string& folder : folders) {
    if (!makeFolders(folder)) {
      if (error) *error = "cannot create " + win::HostPathOf(folder);
      return false;
    }
  }
  // Short-circuit: when the standard keys fail, no devices are added.
  if (!makeStandardKeys() || !AddDevices(NtFamily() ? ntDevices() : win9xDevices())) {
    if (error) *error = "cannot write the device tree to the registry";
    return false;
  }
  // The 9x family has no service records, so setup ends here.
  if (!NtFamily()) return true;
  for (const BaseService& b : kNtServices) {
    ServiceRecord r;
    r.name = b.name;
    r.displayName = b.displayName;
    r.type = b.type;
    r.start = b.start;
    r.errorControl = win::SERVICE_ERROR_NORMAL;
    r.imagePath = b.imagePath;
    r.group = b.group;
    // Only shared-process services get an account name; in the table that is Eventlog alone.
    if (b.type == win::SERVICE_WIN32_SHARE_PROCESS) r.objectName = "LocalSystem";
    if (!WriteService(r)) {
      if (error) *error = "cannot write the services to the registry";
      return false;
    }
    // Running state is set only after the record was written; if a later service fails, the
    // earlier ones stay written.
    SetServiceRunning(b.name, b.running);
  }
  return true;
}

}  // namespace devices
