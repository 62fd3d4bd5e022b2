// The host's SCSI device map from a made-up sysfs tree and mount table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/host_scsi_targets.h"
#include "platform/host/sysfs_scsi.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so any fake sysfs file can be written at its full path in one
// call; the text is written exactly as given, trailing newline included.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Each test builds its tree under a temporary machine folder: root plays the part of /sys and
// mountinfo the mount table.
class FakeSysfs : public ::testing::Test {
 protected:
  kltest::TempMachine machine;
  fs::path root = fs::path(machine.folder()) / "sys";
  std::string mountinfo = machine.folder() + "/mountinfo";

  // Lays out a device under class/scsi_device/<hctl>/device with its type, vendor, model and rev
  // files, and a block child folder only when block is non-empty (the enclosure has none). It also
  // writes the host's proc_name, which is where the driver name comes from.
  void device(const std::string& hctl, int type, const std::string& vendor, const std::string& model,
              const std::string& block, const std::string& driver, unsigned host) {
    fs::path d = root / "class/scsi_device" / hctl / "device";
    put(d / "type", std::to_string(type) + "\n");
    put(d / "vendor", vendor + "\n");
    put(d / "model", model + "\n");
    put(d / "rev", "1.00\n");
    if (!block.empty()) fs::create_directories(d / "block" / block);
    put(root / "class/scsi_host" / ("host" + std::to_string(host)) / "proc_name", driver + "\n");
  }
  // The partition's real folder sits under devices/usb/block/<disk>, and class/block/<part> is a
  // symlink to it, so the whole disk is found through the link's target.
  void partition(const std::string& disk, const std::string& part) {
    fs::path real = root / "devices/usb/block" / disk / part;
    put(real / "partition", "1\n");
    fs::create_directories(root / "class/block");
    fs::create_symlink(real, root / "class/block" / part);
  }
};

// Devices are created out of order and come back in address order: 0:0:0:0 (sda), 2:0:1:0 (sr0,
// type 5, target 1), 3:0:0:0 (enclosure), 6:0:0:0 (sdb). The garbage folder has no device files
// and is not counted, so four remain. The vendor's padding spaces are kept, and a missing root
// gives an empty list.
TEST_F(FakeSysfs, DevicesInAddressOrderWithTheirDrivers) {
  device("6:0:0:0", 0, "ORNEX   ", "KL570           ", "sdb", "usb-storage", 6);
  device("0:0:0:0", 0, "ATA     ", "DISK            ", "sda", "ahci", 0);
  device("2:0:1:0", 5, "HL-DT-ST", "DVDRAM          ", "sr0", "ahci", 2);
  device("3:0:0:0", 13, "ENCL", "BOX", "", "ses", 3);
  fs::create_directories(root / "class/scsi_device/garbage");
  auto found = host::ScanSysfsScsi(root.string());
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].blockName, "sda");
  EXPECT_EQ(found[1].type, 5u);
  EXPECT_EQ(found[1].target, 1u);
  EXPECT_EQ(found[3].blockName, "sdb");
  EXPECT_EQ(found[3].driver, "usb-storage");
  EXPECT_EQ(found[3].vendor, "ORNEX   ");
  EXPECT_TRUE(host::ScanSysfsScsi(machine.folder() + "/nothing").empty());
}

TEST_F(FakeSysfs, TargetsTakeTheLetterOfTheirMountedPartition) {
  device("0:0:0:0", 0, "ATA", "DISK", "sda", "ahci", 0);
  device("6:0:0:0", 0, "ORNEX", "KL570", "sdb", "usb-storage", 6);
  partition("sdb", "sdb1");
  partition("sda", "sda1");
  // The \040 in the mount point is decoded to a space, and the line without mountinfo's fields is
  // skipped, which leaves two mounts.
  put(mountinfo,
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/u/KL\\040570 rw,nosuid - vfat /dev/sdb1 rw\n"
      "broken line\n");
  auto mounts = host::ReadMountInfo(mountinfo);
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[1].mountPoint, "/media/u/KL 570");
  EXPECT_EQ(host::WholeDiskOf(root.string(), "sdb1"), "sdb");
  EXPECT_EQ(host::WholeDiskOf(root.string(), "sdb"), "sdb");

  // C maps to "/", where sda1 is mounted, and E to the decoded mount point of sdb1, so each disk
  // takes the letter of the folder its partition is mounted on.
  std::vector<win::DriveMapping> drives = {{'C', "/", win::DRIVE_FIXED, std::nullopt},
                                           {'E', "/media/u/KL 570", win::DRIVE_REMOVABLE, std::nullopt}};
  host::HostScsiSources sources{root.string(), mountinfo, "/dev"};
  auto targets = host::HostScsiTargets(sources, drives, host::RealHostDiskCalls());
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].port, 0);
  EXPECT_EQ(targets[1].port, 1);  // host 6 is the second host: ports count from 0
  EXPECT_EQ(targets[1].driveLetter, 'E');
  EXPECT_EQ(targets[0].driveLetter, 'C');  // its partition is mounted on "/", the folder of C:
  // This vendor and model were written without padding, yet the identifier pads the vendor to 8
  // characters and the model to 16 before the rev: "ORNEX" + 3 spaces, "KL570" + 11 spaces, then
  // "1.00".
  EXPECT_EQ(targets[1].identifier, "ORNEX   KL570           1.00");
  EXPECT_EQ(targets[1].portDriver, "usb-storage");
  // The target opens the whole-disk node under the dev folder from sources (/dev/sdb), not the
  // mounted partition.
  auto* sg = dynamic_cast<host::SgIoTarget*>(targets[1].device.get());
  ASSERT_NE(sg, nullptr);
  EXPECT_EQ(sg->node(), "/dev/sdb");
}

// With nothing mounted from the drive, the letter comes from a mapping whose folder is the device
// node itself, /dev/sr0.
TEST_F(FakeSysfs, ACdDriveTakesTheLetterThatNamesItsDeviceNode) {
  device("2:0:0:0", 5, "HL-DT-ST", "DVDRAM", "sr0", "ahci", 2);
  put(mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
  std::vector<win::DriveMapping> drives = {{'C', "/", win::DRIVE_FIXED, std::nullopt},
                                           {'F', "/dev/sr0", win::DRIVE_CDROM, std::nullopt}};
  host::HostScsiSources sources{root.string(), mountinfo, "/dev"};
  auto targets = host::HostScsiTargets(sources, drives, host::RealHostDiskCalls());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].deviceType, 5);
  EXPECT_EQ(targets[0].driveLetter, 'F');
}

}  // namespace
