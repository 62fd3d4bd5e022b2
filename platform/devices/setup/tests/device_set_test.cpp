/*
 * Tests the setup library's device-set calls on machines set up as several Windows versions. Each
 * test installs the base device tree or adds disk entries, then lists devices by class or
 * enumerator, reads their registry properties or removes them, and checks the results and
 * last-error codes on both the NT and 9x families.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/setup/base_system.h"
#include "platform/devices/setup/device_tree.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/device_classes.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/setupapi.h"

namespace {

using namespace win;

// The named system must be one that SettingsForOs knows, since its result is dereferenced
// directly.
sim::MachineSpec os(const char* name) {
  sim::MachineSpec spec;
  spec.settings = *sim::SettingsForOs(name);
  return spec;
}

// A disk device with three hardware ids and two sub-keys; tests copy it and change the instance id
// to add more devices.
devices::DeviceEntry playerDisk() {
  devices::DeviceEntry d;
  d.instanceId = "USBSTOR\\Disk&Ven_ORNEX&Prod_KL570&Rev_1.00\\0123456789AB&0";
  d.hardwareIds = {"USBSTOR\\DiskORNEX___KL570___________1.00", "USBSTOR\\DiskORNEX___KL570___________", "GenDisk"};
  d.classGuid = win::kDiskDriveClass;
  d.className = "DiskDrive";
  d.service = "disk";
  d.location = "Port_#0001";
  d.subkeys = {"Control", "LogConf"};
  return d;
}

bool keyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The instance ids of a set, walked to its end.
std::vector<std::string> hardwareIdsOfSet(HDEVINFO set) {
  std::vector<std::string> first;
  SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
  // Walks indexes from 0 until enumeration fails; a device whose hardware id property cannot be
  // read into 512 bytes is skipped, and copying the buffer as a C string keeps only the first id
  // of the list.
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    char ids[512];
    DWORD type = 0, needed = 0;
    if (SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, reinterpret_cast<BYTE*>(ids), sizeof ids,
                                          &needed))
      first.push_back(ids);
  }
  return first;
}

TEST(DeviceSet, ListsByClassAndEnumeratorAndReadsProperties) {
  for (const char* system : {"xp", "98"}) {
    SCOPED_TRACE(system);
    kltest::TempMachine machine(os(system));
    std::string error;
    // The base tree already holds one disk, so the player becomes the second.
    ASSERT_TRUE(devices::InstallBaseSystem(&error)) << error;
    ASSERT_TRUE(devices::AddDevices({playerDisk()}));

    GUID disk;
    ASSERT_TRUE(GuidFromString(win::kDiskDriveClass, disk));
    HDEVINFO set = SetupDiGetClassDevsA(&disk, "USBSTOR", nullptr, 0);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
    EXPECT_TRUE(data.ClassGuid == disk);

    // Hardware ids come as a list of strings on both families.
    BYTE buffer[128];
    DWORD type = 0, needed = 0;
    // A size query with no buffer fails but still reports the size needed.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::string expected;
    // Each id with its NUL, then one more NUL that closes the list.
    for (const std::string& id : playerDisk().hardwareIds) expected += id + '\0';
    expected += '\0';
    ASSERT_EQ(needed, expected.size());
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, buffer, sizeof buffer, &needed));
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), needed), expected);
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_DRIVER, &type, buffer, sizeof buffer, &needed));
    std::string driver = reinterpret_cast<char*>(buffer);
    // NT names the driver key by class GUID and 9x by class name; the player gets instance 0001
    // because the base tree's disk holds 0000.
    EXPECT_EQ(driver, std::string(system) == "xp" ? std::string(win::kDiskDriveClass) + "\\0001" : "DiskDrive\\0001");
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_LOCATION_INFORMATION, &type, buffer, sizeof buffer,
                                                  &needed));
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "Port_#0001");
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 1, &data));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // Destroying the list leaves the last error of the failed enumeration at index 1 in place.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    // The base tree's disk and the player's, and nothing else, are disks.
    set = SetupDiGetClassDevsA(&disk, nullptr, nullptr, 0);
    EXPECT_EQ(hardwareIdsOfSet(set).size(), 2u);
    SetupDiDestroyDeviceInfoList(set);
    // The enumerator is matched case-blind: usb finds the root hub, whose first id differs by
    // family.
    set = SetupDiGetClassDevsA(nullptr, "usb", nullptr, DIGCF_ALLCLASSES);
    std::string hub = std::string(system) == "xp" ? "USB\\ROOT_HUB&VID_F570&PID_7020&REV_0001" : "USB\\ROOT_HUB";
    EXPECT_EQ(hardwareIdsOfSet(set), std::vector<std::string>{hub});
    SetupDiDestroyDeviceInfoList(set);
    // An unknown enumerator gives a failure, not an empty set.
    EXPECT_EQ(SetupDiGetClassDevsA(nullptr, "NOSUCHBUS", nullptr, DIGCF_ALLCLASSES), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
}

TEST(DeviceSet, RemovalTakesTheDeviceItsDriverKeyAndTheKeysItLeavesEmpty) {
  for (const char* system : {"2000", "me"}) {
    SCOPED_TRACE(system);
    kltest::TempMachine machine(os(system));
    ASSERT_TRUE(devices::InstallBaseSystem(nullptr));
    devices::DeviceEntry second = playerDisk();
    second.instanceId = "USBSTOR\\Disk&Ven_ORNEX&Prod_KL570&Rev_1.00\\BA9876543210&0";
    ASSERT_TRUE(devices::AddDevices({playerDisk(), second}));
    // Both players share this device key, so it must survive the first removal and go with the
    // second.
    std::string root = devices::EnumRootPath() + "\\USBSTOR\\Disk&Ven_ORNEX&Prod_KL570&Rev_1.00";
    std::string classKey = devices::ClassRootPath() +
                           (std::string(system) == "me" ? "\\DiskDrive" : std::string("\\") + win::kDiskDriveClass);

    HDEVINFO set = SetupDiGetClassDevsA(nullptr, "USBSTOR", nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data));
    EXPECT_FALSE(keyExists(root + "\\0123456789AB&0"));
    EXPECT_FALSE(keyExists(classKey + "\\0001"));
    EXPECT_TRUE(keyExists(root + "\\BA9876543210&0"));
    EXPECT_TRUE(keyExists(classKey + "\\0000"));  // the base tree's disk
    // Gone already: the set still names it.
    EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &data));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data));
    // Removing the last instance also removes the parent keys it leaves empty, up to USBSTOR
    // itself.
    EXPECT_FALSE(keyExists(devices::EnumRootPath() + "\\USBSTOR"));
    SetupDiDestroyDeviceInfoList(set);
  }
}

TEST(DeviceSet, PropertiesOfTheWrongKindReadAsInvalidData) {
  kltest::TempMachine machine;
  devices::DeviceEntry odd = playerDisk();
  odd.hardwareIds.clear();
  odd.location.clear();
  ASSERT_TRUE(devices::AddDevices({odd}));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Enum\\" + odd.instanceId).c_str(), 0,
                          KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // Driver is rewritten as a number where a string is expected.
  DWORD number = 7;
  RegSetValueExA(key, "Driver", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, "USBSTOR", nullptr, DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
  BYTE buffer[64];
  for (DWORD property : {SPDRP_HARDWAREID, SPDRP_DRIVER, SPDRP_LOCATION_INFORMATION}) {
    // Each property read fails the same way, whether its value was cleared or given the wrong
    // type.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &data, property, nullptr, buffer, sizeof buffer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  // A cbSize that does not match the structure is refused even for an index that exists.
  data.cbSize = 20;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  SetupDiDestroyDeviceInfoList(set);
}

TEST(DeviceSet, ThousandsOfDevicesInOneSet) {
  kltest::TempMachine machine;
  std::vector<devices::DeviceEntry> many;
  for (int i = 0; i < 3000; ++i) {
    devices::DeviceEntry d = playerDisk();
    d.instanceId = "USBSTOR\\Disk&Ven_ORNEX&Prod_KL570&Rev_1.00\\" + std::to_string(i) + "&0";
    // No driver keys, so only the instance keys are written.
    d.driverKey = false;
    many.push_back(d);
  }
  ASSERT_TRUE(devices::AddDevices(many));
  // Reselecting the machine drops the hive held in memory, so the count below checks what was
  // saved to the file.
  win::SelectMachine(machine.folder());  // read the hive afresh from its file
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, "USBSTOR", nullptr, DIGCF_ALLCLASSES);
  EXPECT_EQ(hardwareIdsOfSet(set).size(), 3000u);
  SetupDiDestroyDeviceInfoList(set);
}

}  // namespace
