/*
 * Writes one record of the older-player table into the simulated machine the way that player's own
 * installer left it. InstallLegacyPlayer checks the index and runs an Installer. Its run writes
 * the program entries (only for records before kFirstRecordWithoutUninstallKey), the shell
 * extension and the driver files. It then writes the NT services and critical-device entries on
 * the NT family or a SCSI adapter on 9x before Me, the class key except on Me, and last the device
 * entries. Every registry and file write goes through text, number or file, which share the ok_
 * flag.
 */
#include "driverinst/sim/legacy_player_install.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "driverinst/legacy_player_table.h"
#include "driverinst/player_identity.h"
#include "platform/devices/setup/base_system.h"
#include "platform/devices/setup/device_tree.h"
#include "platform/devices/setup/service_database.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/device_classes.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/services.h"

namespace pellion {
namespace {

// Me is the 9x platform at version 4.90 or later: major 4 and minor at least 90.
bool windowsMe() {
  win::MachineSettings s = win::CurrentMachine().settings();
  return s.platformId == win::VER_PLATFORM_WIN32_WINDOWS && s.osMajor == 4 && s.osMinor >= 90;
}

// Strips only trailing underscores, the table's padding: "AB__" gives "AB" and "A_B_" gives "A_B".
std::string withoutPadding(const char* field) {
  std::string text = field;
  while (!text.empty() && text.back() == '_') text.pop_back();
  return text;
}

class Installer {
 public:
  // r_ is taken from the table at once, so the index must already lie inside it;
  // InstallLegacyPlayer checks that before building an Installer.
  explicit Installer(std::size_t index) : index_(index), r_(kLegacyPlayers[index]) {}

  bool run() {
    if (index_ < kFirstRecordWithoutUninstallKey) {
      names_ = LegacyPlayerNamesOf(index_);
      installFolder_ = "C:\\Program Files\\" + names_.company + "\\" + names_.settingsName;
      uninstallFolder_ = "C:\\Program Files\\" + names_.company + "\\Uninstall";
      programEntries();
    }
    shellExtension();
    driverFiles();
    if (devices::NtFamily()) {
      ntServices();
      criticalDevices();
    } else if (!windowsMe()) {
      scsiAdapter9x();
    }
    if (!windowsMe()) classRegistration();
    // AddDevices runs only while ok_ is still true, so after any failed write the devices are not
    // added and run returns false.
    return ok_ && devices::AddDevices(deviceEntries());
  }

 private:
  // The value is written as its characters plus the terminating zero. A null name writes the key's
  // default value; a null name with an empty value only creates the key.
  void text(win::HKEY root, const std::string& path, const char* name, const std::string& value,
            win::DWORD type = win::REG_SZ) {
    win::HKEY key;
    if (win::RegCreateKeyA(root, path.c_str(), &key) != win::ERROR_SUCCESS) {
      ok_ = false;
      return;
    }
    // Once ok_ is false, the && skips every later value write, though keys are still created.
    if (name || !value.empty())
      ok_ = ok_ && win::RegSetValueExA(key, name, 0, type, reinterpret_cast<const win::BYTE*>(value.c_str()),
                                       static_cast<win::DWORD>(value.size() + 1)) == win::ERROR_SUCCESS;
    win::RegCloseKey(key);
  }

  void number(const std::string& path, const char* name, win::DWORD value) {
    win::HKEY key;
    if (win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, path.c_str(), &key) != win::ERROR_SUCCESS) {
      ok_ = false;
      return;
    }
    ok_ = ok_ && win::RegSetValueExA(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value),
                                     sizeof value) == win::ERROR_SUCCESS;
    win::RegCloseKey(key);
  }

  // Maps the Windows path onto the host, creates any missing folders and replaces any earlier
  // file. A folder or write failure clears ok_, and the write is still made after an earlier
  // failure.
  void file(const std::string& windowsPath, const std::string& bytes) {
    std::filesystem::path host = win::HostPathOf(windowsPath);
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << bytes;
    ok_ = ok_ && !ec && out.flush();
  }

  void programEntries() {
    const std::string& name = names_.settingsName;
    std::string uninstall = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + r_.uninstallKey;
    text(win::HKEY_LOCAL_MACHINE, uninstall, "DisplayName", names_.displayName);
    text(win::HKEY_LOCAL_MACHINE, uninstall, "UninstallString", uninstallFolder_ + "\\Uninstall.exe");
    std::string settings = "SOFTWARE\\" + names_.company + "\\" + name;
    text(win::HKEY_LOCAL_MACHINE, settings + "\\1.00.000", "Version", "1.00.000");
    text(win::HKEY_LOCAL_MACHINE, settings + "\\Params", "Install Folder", installFolder_);
    text(win::HKEY_LOCAL_MACHINE, settings + "\\Params", "Uninstall Folder", uninstallFolder_);
    // Each product id of kLegacyUsbProducts gets its own Params sub-key holding the record's
    // model.
    for (const char* product : kLegacyUsbProducts)
      text(win::HKEY_LOCAL_MACHINE, settings + "\\Params\\" + product, "Model", r_.model);
    // Only the product whose settings name is the second pair's long name also records its folder
    // under kSecondLayoutVersionKey.
    if (name == kSecondNamePair.longName)
      text(win::HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + kSecondLayoutVersionKey, "Path", installFolder_);
    for (const char* program : {"Kvrx3format.exe", "Kvrx3Update.exe"}) {
      std::string appPath = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
      text(win::HKEY_LOCAL_MACHINE, appPath, nullptr, installFolder_ + "\\" + program);
      text(win::HKEY_LOCAL_MACHINE, appPath, "Path", installFolder_);
      file(installFolder_ + "\\" + program, "MZ older player's program\r\n");
    }
    file(installFolder_ + "\\Readme.txt", names_.displayName + "\r\n");
    file(uninstallFolder_ + "\\Uninstall.exe", "MZ uninstaller\r\n");
    file(uninstallFolder_ + "\\Uninstall.log", installFolder_ + "\r\n");

    // Shortcuts sit in the common programs folder under the settings name. The per-user menu order
    // key lies under Start Menu2 on the NT family and under Start Menu\&Programs on 9x.
    std::string menu = devices::CommonProgramsFolder() + "\\" + name;
    file(menu + "\\" + name + ".lnk", "L shortcut\r\n");
    file(menu + "\\Uninstall " + name + ".lnk", "L shortcut\r\n");
    std::string order = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\") +
                        (devices::NtFamily() ? "Start Menu2\\Programs\\" : "Start Menu\\&Programs\\") + name;
    text(win::HKEY_CURRENT_USER, order, "Order", std::string("\x08\0\0\0\x02\0\0\0", 8), win::REG_BINARY);
  }

  void shellExtension() {
    std::string clsid = std::string("CLSID\\") + kShellExtensionClsid;
    // The hook library lives in the Windows folder under a different name on each family. The
    // CLSID, the approved list and the Drive context-menu handler all point to the same
    // kShellExtensionClsid.
    std::string hook = devices::WindowsFolder() + "\\" + (devices::NtFamily() ? kHookDllNt : kHookDll9x);
    text(win::HKEY_CLASSES_ROOT, clsid, nullptr, "Kvrx Context Menu");
    text(win::HKEY_CLASSES_ROOT, clsid + "\\InProcServer32", nullptr, hook);
    text(win::HKEY_CLASSES_ROOT, clsid + "\\InProcServer32", "ThreadingModel", "Apartment");
    text(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
         kShellExtensionClsid, "Kvrx Context Menu");
    text(win::HKEY_CLASSES_ROOT, "Drive\\shellex\\ContextMenuHandlers\\Menu", nullptr, kShellExtensionClsid);
  }

  void driverFiles() {
    std::string windows = devices::WindowsFolder() + "\\";
    file(windows + (devices::NtFamily() ? kHookDllNt : kHookDll9x), "MZ shell extension\r\n");
    file(windows + kMp3Driver, "MZ mp3 driver\r\n");
    // The NT miniport goes on the NT family, the 9x one on 9x before Me, and none on Me.
    if (devices::NtFamily())
      file(windows + kScsiMiniportNt, "MZ scsi miniport\r\n");
    else if (!windowsMe())
      file(windows + kScsiMiniport9x, "MZ scsi miniport\r\n");
  }

  void ntServices() {
    // Every service is a demand-start kernel driver with normal error control; only the recovery
    // driver is marked running.
    auto service = [&](const char* name, const char* display, const char* group, const char* image, bool running) {
      devices::ServiceRecord s;
      s.name = name;
      s.displayName = display;
      s.type = win::SERVICE_KERNEL_DRIVER;
      s.start = win::SERVICE_DEMAND_START;
      s.errorControl = win::SERVICE_ERROR_NORMAL;
      s.imagePath = image;
      s.group = group;
      ok_ = ok_ && devices::WriteService(s);
      devices::SetServiceRunning(name, running);
    };
    service("Kvscsi", "Kvscsi", "SCSI miniport", "System32\\DRIVERS\\kvscsi.sys", false);
    service("Mp3Drv", "Mp3Drv", "", "System32\\DRIVERS\\mp3drv.sys", false);
    service(kRecoveryServiceName, "Kvrx3 Recovery Driver", "", "System32\\DRIVERS\\kvrx3rec.sys", true);
    std::string services = devices::kServicesKey;
    // This is the same instance path that deviceEntries gives the first product's USB device, so
    // Kvscsi's single Enum entry names a device that gets added.
    std::string usb = std::string("USB\\Vid_") + kLegacyUsbVendor + "&Pid_" + kLegacyUsbProducts[0] + "\\" + instance();
    number(services + "\\Kvscsi\\Enum", "Count", 1);
    number(services + "\\Kvscsi\\Enum", "NextInstance", 1);
    text(win::HKEY_LOCAL_MACHINE, services + "\\Kvscsi\\Enum", "0", usb);
    number(services + "\\Kvscsi\\Parameters\\Device", "NumberOfRequests", 16);
    number(services + "\\Kvscsi\\Parameters\\PnpInterface", "15", 1);
    number(services + "\\Mp3Drv\\Enum", "Count", 0);
  }

  // How the NT family finds the drivers of its MP3 devices before setup.
  void criticalDevices() {
    for (const char* product : kLegacyUsbProducts) {
      std::string entry = std::string("SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase\\") + r_.model +
                          "#ven_" + kLegacyUsbVendor + "&dev_" + product;
      text(win::HKEY_LOCAL_MACHINE, entry, "ClassGUID", r_.classGuid);
      text(win::HKEY_LOCAL_MACHINE, entry, "Service", "Mp3Drv");
    }
  }

  void scsiAdapter9x() {
    std::string adapters = devices::ClassRootPath() + "\\SCSIAdapter\\";
    // Takes the first of 0000 to 0037 that has no key yet. If all 38 exist, nothing is written and
    // ok_ is left as it was.
    for (int n = 0; n < 38; ++n) {
      char number[8];
      std::snprintf(number, sizeof number, "%04d", n);
      win::HKEY key;
      if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, (adapters + number).c_str(), 0, win::KEY_READ, &key) ==
          win::ERROR_SUCCESS) {
        win::RegCloseKey(key);
        continue;
      }
      text(win::HKEY_LOCAL_MACHINE, adapters + number, "PortDriver", kScsiPortDriver);
      text(win::HKEY_LOCAL_MACHINE, adapters + number, "DriverDesc", withoutPadding(r_.vendor) + " USB MP3 Adapter");
      text(win::HKEY_LOCAL_MACHINE, adapters + number, "InfSection", "KvScsi.Install");
      text(win::HKEY_LOCAL_MACHINE, adapters + number, "DevLoader", "*IOS");
      return;
    }
  }

  // The device class the drivers were registered under (on 9x also by name).
  void classRegistration() {
    std::string guidKey = devices::ClassRootPath() + "\\" + r_.classGuid;
    text(win::HKEY_LOCAL_MACHINE, guidKey, nullptr, withoutPadding(r_.vendor) + " MP3 Players");
    text(win::HKEY_LOCAL_MACHINE, guidKey, "Class", className());
  }

  // The model plus "Class": a model "M1" gives "M1Class", the class name that every device entry
  // of the record carries.
  std::string className() const { return std::string(r_.model) + "Class"; }
  std::string instance() const {
    char text[16];
    // A two-digit record number: index 3 gives "LEGACY03", so two records sharing USB ids still
    // get separate instances.
    std::snprintf(text, sizeof text, "LEGACY%02zu", index_);
    return text;
  }

  // For each product this gives a USB device with two hardware ids, the one with the revision
  // first, and an MP3 device under the model's own enumerator. Services are named only on the NT
  // family, and no driver key is made on Me.
  std::vector<devices::DeviceEntry> deviceEntries() const {
    std::vector<devices::DeviceEntry> entries;
    std::string vendor = withoutPadding(r_.vendor);
    for (const char* product : kLegacyUsbProducts) {
      devices::DeviceEntry usb;
      std::string id = std::string("USB\\Vid_") + kLegacyUsbVendor + "&Pid_" + product;
      usb.instanceId = id + "\\" + instance();
      usb.hardwareIds = {id + "&Rev_0100", id};
      usb.classGuid = r_.classGuid;
      usb.className = className();
      usb.service = devices::NtFamily() ? "Kvscsi" : "";
      usb.description = vendor + " " + r_.model + " USB MP3 Player";
      usb.manufacturer = vendor;
      usb.location = "USB MP3 Player";
      usb.driverKey = !windowsMe();
      usb.driverValues = {{"DriverDesc", usb.description}};
      entries.push_back(usb);

      devices::DeviceEntry mp3;
      std::string mp3Id = std::string(r_.model) + "\\VEN_" + kLegacyUsbVendor + "&DEV_" + product;
      mp3.instanceId = mp3Id + "\\0000";
      mp3.hardwareIds = {mp3Id};
      mp3.classGuid = r_.classGuid;
      mp3.className = className();
      mp3.service = devices::NtFamily() ? "Mp3Drv" : "";
      mp3.description = vendor + " " + r_.model + " MP3 Device";
      mp3.driverKey = !windowsMe();
      mp3.driverValues = {{"DriverDesc", mp3.description}};
      entries.push_back(mp3);
    }
    if (!devices::NtFamily() && !windowsMe()) {
      // The disk its miniport showed, in Windows 9x's SCSI naming.
      std::string product = r_.model;
      // resize pads the model with underscores to 16 characters or cuts a longer one: "M1" becomes
      // "M1" followed by 14 underscores, while the vendor field keeps its own padding.
      product.resize(16, '_');
      std::string id = std::string(r_.vendor) + product;
      devices::DeviceEntry disk;
      disk.instanceId = "SCSI\\" + id + "\\" + instance();
      disk.hardwareIds = {"SCSI\\" + id + "1.00", "SCSI\\" + id, id, "GenDisk"};
      disk.classGuid = win::kDiskDriveClass;
      disk.className = "DiskDrive";
      disk.description = vendor + " " + r_.model;
      disk.driverValues = {{"DriverDesc", "Disk drives"}};
      entries.push_back(disk);
    }
    return entries;
  }

  std::size_t index_;
  const LegacyPlayerRecord& r_;
  LegacyPlayerNames names_;
  std::string installFolder_, uninstallFolder_;
  bool ok_ = true;
};

}  // namespace

LegacyPlayerNames LegacyPlayerNamesOf(std::size_t index) {
  const LegacyPlayerRecord& r = kLegacyPlayers[index];
  // The vendor without padding, with every letter after the first lowered: "ABC__" gives "Abc".
  std::string company = withoutPadding(r.vendor);
  for (std::size_t i = 1; i < company.size(); ++i) company[i] = static_cast<char>(std::tolower(company[i]));
  LegacyPlayerNames n;
  n.displayName = company + " " + r.model + " Player";
  if (index == 7) n.displayName = kSecondNamePair.shortName;
  if (index == 8) n.displayName = kFirstNamePair.shortName;
  // The name the product is known by, and the one it keeps its settings under.
  std::string known = n.displayName;
  for (const DisplayNamePair& pair : {kFirstNamePair, kSecondNamePair})
    if (known == pair.shortName) known = pair.longName;
  // The first word of the name. A name without a blank makes find return npos, and substr then
  // takes the whole name.
  n.company = known.substr(0, known.find(' '));
  // The first pair's long name maps back to its short one for settings; every other name is used
  // as it stands.
  n.settingsName = known == kFirstNamePair.longName ? kFirstNamePair.shortName : known;
  return n;
}

bool InstallLegacyPlayer(std::size_t index, std::string* error) {
  // Checked before an Installer is built, since its constructor reads the table at this index;
  // error may be null.
  if (index >= kLegacyPlayerCount) {
    if (error) *error = "the table of older players has records 0 to " + std::to_string(kLegacyPlayerCount - 1);
    return false;
  }
  if (!Installer(index).run()) {
    if (error) *error = "cannot write the older player's entries into the machine";
    return false;
  }
  return true;
}

}  // namespace pellion
