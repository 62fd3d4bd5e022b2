/*
 * Checks the device-removal exports on simulated machines of each Windows family. Each test builds
 * a PellionMachine for one system and writes device entries through AddDevices or
 * InstallLegacyPlayer. It then runs a removal and checks which Enum and Class keys remain, along
 * with the exact debug text. The expected texts show that each takeDebugOutput holds only what was
 * written since the previous one.
 */
#include <gtest/gtest.h>

#include <string>

#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/sim/legacy_player_install.h"
#include "driverinst/tests/support/pellion_machine.h"
#include "platform/devices/setup/device_tree.h"
#include "platform/win/device_classes.h"
#include "platform/win/registry.h"

namespace {

using pellion_test::PellionMachine;

// Paths are relative to HKEY_LOCAL_MACHINE: Enum\... on the 9x machines,
// SYSTEM\CurrentControlSet\Enum\... on XP.
bool keyExists(const std::string& path) {
  win::HKEY key;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return false;
  win::RegCloseKey(key);
  return true;
}

// Only the instance id, hardware ids and class are set; the other fields keep DeviceEntry's
// defaults.
devices::DeviceEntry device(const std::string& instanceId, std::vector<std::string> ids, const char* classGuid,
                            const char* className) {
  devices::DeviceEntry d;
  d.instanceId = instanceId;
  d.hardwareIds = std::move(ids);
  d.classGuid = classGuid;
  d.className = className;
  return d;
}

// The KL570 as Windows XP recorded it: the USB device, its disk and the
// disk's removable-media volume.
void addPlayerEntries(const char* revision = "1.00") {
  devices::DeviceEntry usb =
      device("USB\\Vid_4e58&Pid_0570\\0123456789AB", {"USB\\Vid_4e58&Pid_0570&Rev_0100", "USB\\Vid_4e58&Pid_0570"},
             win::kUsbDeviceClass, "USB");
  usb.location = "Port_#0001.Hub_#0001";
  // revision changes only the USBSTOR instance path; the hardware id keeps 1.00. The disk's
  // ParentIdPrefix is the start of the volume's instance name.
  std::string disk = std::string("Disk&Ven_ORNEX&Prod_KL570&Rev_") + revision;
  devices::DeviceEntry stor =
      device("USBSTOR\\" + disk + "\\0123456789AB&0", {"USBSTOR\\DiskORNEX___KL570___________1.00", "GenDisk"},
             win::kDiskDriveClass, "DiskDrive");
  stor.values = {{"ParentIdPrefix", "7&2A3B4C5&0"}};
  devices::DeviceEntry media =
      device("STORAGE\\RemovableMedia\\7&2A3B4C5&0&RM", {"STORAGE\\RemovableMedia"}, win::kVolumeClass, "Volume");
  media.subkeys = {"Control", "LogConf"};
  ASSERT_TRUE(devices::AddDevices({usb, stor, media}));
}

TEST(DeviceRemoval, DeviceTypesTakeTheirDevicesOnly) {
  PellionMachine pc("xp");
  addPlayerEntries();
  std::string enumRoot = "SYSTEM\\CurrentControlSet\\Enum\\";
  std::string classRoot = "SYSTEM\\CurrentControlSet\\Control\\Class\\";

  // 4 is no device type, so the call returns 0 and logs GetClassDevs failed, as the disk-type call
  // below also does.
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("USB\\VID_4E58&PID_0570", 4), 0);
  EXPECT_EQ(pc.takeDebugOutput(), "Trying to remove: USB\\VID_4E58&PID_0570GetClassDevs failed\n");
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("USBSTOR\\DiskORNEX", 2), 0);  // no SCSI enumerator here
  EXPECT_EQ(pc.takeDebugOutput(),
            "Trying to remove: USBSTOR\\DiskORNEXDeviceType: DEVICETYPE_DISK\nGetClassDevs failed\n");
  // Neither failing call touched the player's disk.
  EXPECT_TRUE(keyExists(enumRoot + "USBSTOR\\Disk&Ven_ORNEX&Prod_KL570&Rev_1.00\\0123456789AB&0"));

  // The call returns 1 even though its text ends in Delete failed; the log also carries the
  // device's location.
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("USB\\VID_4E58&PID_0570", pellion::kDeviceTypeUsb), 1);
  EXPECT_EQ(pc.takeDebugOutput(),
            std::string("Trying to remove: USB\\VID_4E58&PID_0570DeviceType: DEVICETYPE_USB\nFound\n"
                        "Location Info:Port_#0001.Hub_#0001Removed\nDelete failed\n"));
  EXPECT_FALSE(keyExists(enumRoot + "USB\\Vid_4e58&Pid_0570"));
  // Only the player's vendor and product key goes; the root hub under the same USB key stays.
  EXPECT_TRUE(keyExists(enumRoot + "USB\\ROOT_HUB\\4&1F4C3E5&0"));

  // This prefix matches the disk's hardware id but not its instance path, which spells vendor and
  // product another way, so matching reaches the hardware ids.
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("USBSTOR\\DiskORNEX___KL570", pellion::kDeviceTypeUsbStorage), 1);
  EXPECT_EQ(
      pc.takeDebugOutput(),
      "Trying to remove: USBSTOR\\DiskORNEX___KL570DeviceType: DEVICETYPE_USBSTOR\nFound\nRemoved\nDelete failed\n");
  // With its only instance gone, the whole USBSTOR enumerator key goes, while the machine's own
  // disk driver key stays.
  EXPECT_FALSE(keyExists(enumRoot + "USBSTOR"));
  EXPECT_TRUE(keyExists(classRoot + win::kDiskDriveClass + "\\0000"));  // the machine's own disk

  // An empty prefix would match every volume: nothing is taken.
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("", pellion::kDeviceTypeVolume), 0);
  EXPECT_TRUE(keyExists(enumRoot + "STORAGE\\RemovableMedia\\7&2A3B4C5&0&RM"));
  // RemovableMedia goes, and the STORAGE\Volume key beside it stays.
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("STORAGE\\RemovableMedia", pellion::kDeviceTypeVolume), 1);
  EXPECT_FALSE(keyExists(enumRoot + "STORAGE\\RemovableMedia"));
  EXPECT_TRUE(keyExists(enumRoot + "STORAGE\\Volume"));
}

TEST(DeviceRemoval, UsbStorageOnEachFamily) {
  // On 98 the storage type finds no class devices and the key stays. On Me the call logs Windows
  // Me, then finds and removes the disk.
  for (const char* os : {"98", "me"}) {
    SCOPED_TRACE(os);
    PellionMachine pc(os);
    ASSERT_TRUE(devices::AddDevices(
        {device("USBSTOR\\DISK&VEN_ORNEX&PROD_KL570&REV_1.00\\0123456789AB&0",
                {"USBSTOR\\DiskORNEX___KL570___________1.00"}, win::kDiskDriveClass, "DiskDrive")}));
    int result = pellion::RemoveDeviceForDeviceType("USBSTOR\\DiskORNEX", pellion::kDeviceTypeUsbStorage);
    std::string out = pc.takeDebugOutput();
    if (std::string(os) == "me") {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(out,
                "Trying to remove: USBSTOR\\DiskORNEXDeviceType: DEVICETYPE_USBSTOR\nWindows Me\nFound\nRemoved\n"
                "Delete failed\n");
      EXPECT_FALSE(keyExists("Enum\\USBSTOR"));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(out, "Trying to remove: USBSTOR\\DiskORNEXDeviceType: DEVICETYPE_USBSTOR\nGetClassDevs failed\n");
      EXPECT_TRUE(keyExists("Enum\\USBSTOR"));
    }
  }
}

// The result is 0 either way. With no player entries nothing is deleted and only the opening line
// is logged. With them, the volume instance and the Volume class's 0001 key go, while the disk and
// STORAGE\Volume stay.
TEST(DeviceRemoval, VolumeEntriesOfThePlayer) {
  PellionMachine pc("xp");
  EXPECT_EQ(pellion::RemoveVolumeRegEntries(), 0);
  EXPECT_EQ(pc.takeDebugOutput(), "\nDeleting Volume registry entries\n");

  addPlayerEntries("1.00");
  std::string volumeDriver = "SYSTEM\\CurrentControlSet\\Control\\Class\\" + std::string(win::kVolumeClass) + "\\0001";
  ASSERT_TRUE(keyExists(volumeDriver));
  EXPECT_EQ(pellion::RemoveVolumeRegEntries(), 0);
  EXPECT_EQ(pc.takeDebugOutput(), "\nDeleting Volume registry entries\nKey closed.  Returning\n");
  EXPECT_FALSE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\STORAGE\\RemovableMedia\\7&2A3B4C5&0&RM"));
  EXPECT_FALSE(keyExists(volumeDriver));
  EXPECT_TRUE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\USBSTOR\\Disk&Ven_ORNEX&Prod_KL570&Rev_1.00"));
  EXPECT_TRUE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\STORAGE\\Volume"));
}

TEST(DeviceRemoval, ThePlayersOwnEntriesOnlyOnWindows9598) {
  {
    PellionMachine pc("xp");
    addPlayerEntries();
    // On XP the export does nothing and writes nothing.
    EXPECT_EQ(pellion::RemoveDeviceRegEntries(), 0);
    EXPECT_EQ(pc.takeDebugOutput(), "");
    EXPECT_TRUE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_4e58&Pid_0570"));
  }
  PellionMachine pc("98");
  ASSERT_TRUE(devices::AddDevices(
      {device("USB\\VID_4E58&PID_0570\\0123456789AB", {"USB\\VID_4E58&PID_0570&REV_0100", "USB\\VID_4E58&PID_0570"},
              win::kUsbDeviceClass, "USB"),
       device("SCSI\\ORNEX   KL570           \\0123456789AB", {"ORNEX   KL570           "}, win::kDiskDriveClass,
              "DiskDrive")}));
  EXPECT_EQ(pellion::RemoveDeviceRegEntries(), 0);
  // The SCSI search text is the vendor field followed by the first 11 characters of the product
  // field. Both devices' keys are gone, even though each step logs a failure.
  EXPECT_EQ(
      pc.takeDebugOutput(),
      "\nSearching for: SCSI \\ ORNEX   KL570      \nRemoved\ndelete key failed Enum\\SCSI\\ORNEX   KL570           "
      "\nDone\n"
      "\nSearching for: USB \\ USB\\VID_4E58&PID_0570\nRemoved\nCallClassInstaller failed\n\nDone\n");
  EXPECT_FALSE(keyExists("Enum\\USB\\VID_4E58&PID_0570"));
  EXPECT_FALSE(keyExists("Enum\\SCSI"));
}

TEST(DeviceRemoval, LegacyUsbDevicesOfAnotherClassStay) {
  for (const char* os : {"xp", "98"}) {
    SCOPED_TRACE(os);
    PellionMachine pc(os);
    // Records 3 and 4 share the USB ids but not their class GUID.
    ASSERT_TRUE(pellion::InstallLegacyPlayer(3, nullptr));
    ASSERT_TRUE(pellion::InstallLegacyPlayer(4, nullptr));
    std::string usb = devices::EnumRootPath() + "\\USB\\Vid_4B56&Pid_1301\\";
    EXPECT_EQ(pellion::RemoveLegacyPlayerRemnants(3), 0);
    EXPECT_FALSE(keyExists(usb + "LEGACY03"));
    EXPECT_TRUE(keyExists(usb + "LEGACY04"));  // same ids, the other record's class
    std::string out = pc.takeDebugOutput();
    // Both of its ids match: the second finds it gone.
    EXPECT_NE(out.find("\nSearching for: USB \\ USB\\Vid_4B56&Pid_1301\nMatched\nRemoved\nMatched\n"
                       "CallClassInstaller failed\nMismatched\n\nDone\n"),
              std::string::npos)
        << out;
    // Record 3's model enumerator goes and record 4's stays.
    EXPECT_FALSE(keyExists(devices::EnumRootPath() + "\\TK200"));
    EXPECT_TRUE(keyExists(devices::EnumRootPath() + "\\TK300"));
  }
}

TEST(DeviceRemoval, KeyTreesGoOnlyWithTheirClass) {
  PellionMachine pc("xp");
  const char* g3 = pellion::kLegacyPlayers[3].classGuid;
  const char* g4 = pellion::kLegacyPlayers[4].classGuid;
  ASSERT_TRUE(pellion::InstallLegacyPlayer(4, nullptr));
  const char* root = "SYSTEM\\CurrentControlSet\\Enum\\USB";
  // Record 3's class is not in record 4's tree, so nothing goes.
  pellion::DeleteKeyTree(win::HKEY_LOCAL_MACHINE, root, "Vid_4B56&Pid_1301", g3);
  EXPECT_TRUE(keyExists(std::string(root) + "\\Vid_4B56&Pid_1301\\LEGACY04"));
  // Record 4's class matches, so the key goes even though it is named in lower case. A missing key
  // logs nothing.
  pellion::DeleteKeyTree(win::HKEY_LOCAL_MACHINE, root, "vid_4b56&pid_1301", g4);
  EXPECT_FALSE(keyExists(std::string(root) + "\\Vid_4B56&Pid_1301"));
  pellion::DeleteKeyTree(win::HKEY_LOCAL_MACHINE, root, "Missing", nullptr);
  EXPECT_EQ(pc.takeDebugOutput(), "");

  // Deep trees go whole; a tree deeper than the registry allows stops the walk.
  std::string deep = "SOFTWARE\\Deep";
  // 40 levels, well within kDeepestKey's 512.
  for (int i = 0; i < 40; ++i) deep += "\\k";
  win::HKEY key;
  ASSERT_EQ(win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, deep.c_str(), &key), win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  pellion::DeleteKeyTree(win::HKEY_LOCAL_MACHINE, "SOFTWARE", "Deep", nullptr);
  EXPECT_FALSE(keyExists("SOFTWARE\\Deep"));
  std::string tooDeep = "SOFTWARE\\Deep";
  // 600 levels pass 512, so the walk gives up without deleting a key. Deep stays and the log
  // begins with status: .
  for (int i = 0; i < 600; ++i) tooDeep += "\\k";
  ASSERT_EQ(win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, tooDeep.c_str(), &key), win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  pellion::DeleteKeyTree(win::HKEY_LOCAL_MACHINE, "SOFTWARE", "Deep", nullptr);
  EXPECT_TRUE(keyExists("SOFTWARE\\Deep"));
  EXPECT_EQ(pc.takeDebugOutput().rfind("status: ", 0), 0u);
}

TEST(DeviceRemoval, ScsiKeysByPrefix) {
  PellionMachine pc("98");
  std::vector<devices::DeviceEntry> disks;
  for (const char* id : {"KAVRIX__KVRX3MP3________", "KAVRIX__KVRX3MP3PLUS____", "OTHERVENMODEL___________"})
    disks.push_back(device(std::string("SCSI\\") + id + "\\1", {id}, win::kDiskDriveClass, "DiskDrive"));
  ASSERT_TRUE(devices::AddDevices(disks));
  // After a deletion the index is kept, so the next key, moved up to that index, is still found.
  // Both prefixed keys go in the enumeration's order, and the other vendor's key stays.
  pellion::DestroyScsiKeys("KAVRIX__KVRX3MP3");
  EXPECT_EQ(pc.takeDebugOutput(),
            "\nEnumAndDestory SCSI key: KAVRIX__KVRX3MP3PLUS____\nEnumAndDestory SCSI key: KAVRIX__KVRX3MP3________");
  EXPECT_FALSE(keyExists("Enum\\SCSI\\KAVRIX__KVRX3MP3________"));
  EXPECT_FALSE(keyExists("Enum\\SCSI\\KAVRIX__KVRX3MP3PLUS____"));
  EXPECT_TRUE(keyExists("Enum\\SCSI\\OTHERVENMODEL___________"));
}

TEST(DeviceRemoval, ThousandsOfDevices) {
  PellionMachine pc("xp");
  std::vector<devices::DeviceEntry> many;
  for (int i = 0; i < 3000; ++i) {
    // For i below 3000, i % 9000 leaves i, so the instance and hardware id both carry product 1000
    // + i, up to 3999. None of these devices gets a driver key.
    devices::DeviceEntry d = device("USB\\Vid_1234&Pid_" + std::to_string(1000 + i % 9000) + "\\" + std::to_string(i),
                                    {"USB\\Vid_1234&Pid_" + std::to_string(1000 + i)}, win::kUsbDeviceClass, "USB");
    d.driverKey = false;
    many.push_back(d);
  }
  many.push_back(device("USB\\Vid_4e58&Pid_0570\\1", {"USB\\Vid_4e58&Pid_0570"}, win::kUsbDeviceClass, "USB"));
  ASSERT_TRUE(devices::AddDevices(many));
  win::SelectMachine(pc.machine().folder());
  // The player's device is found among 3001 entries and its key removed, while the others stay.
  EXPECT_EQ(pellion::RemoveDeviceForDeviceType("USB\\VID_4E58", pellion::kDeviceTypeUsb), 1);
  EXPECT_FALSE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_4e58&Pid_0570"));
  EXPECT_TRUE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1234&Pid_1000\\0"));
  // Pid_2999 is device 1999. The prefix would also take longer product numbers, but there are none
  // here.
  pellion::RemoveDevicesByEnumerator("USB", "USB\\Vid_1234&Pid_2999", nullptr);
  EXPECT_FALSE(keyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1234&Pid_2999"));
}

}  // namespace
