// The host side of usb.dll over a made-up sysfs tree and mount table: only
// SCSI disks under a USB device give records, with the USB ids and
// strings, the SCSI texts, and the drive letter of the folder where one of
// their partitions is mounted.
#include "components/usb/host_usb_disks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_machine.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class HostUsbDisksTest : public ::testing::Test {
 protected:
  kltest::TempMachine machine;
  fs::path root = fs::path(machine.folder()) / "sys";
  std::string mountinfo = machine.folder() + "/mountinfo";

  // A SCSI device at `real` (under a USB device folder or not), listed
  // under class/scsi_device by a link as the kernel does it.
  void scsiDisk(const fs::path& real, const std::string& hctl, int type, const std::string& block,
                const std::string& vendor, const std::string& model) {
    put(real / "type", std::to_string(type) + "\n");
    put(real / "vendor", vendor + "\n");
    put(real / "model", model + "\n");
    put(real / "rev", "1.00\n");
    if (!block.empty()) fs::create_directories(real / "block" / block);
    fs::create_directories(root / "class/scsi_device" / hctl);
    fs::create_directory_symlink(real, root / "class/scsi_device" / hctl / "device");
  }
  fs::path usbDevice(const std::string& name, const std::string& vid, const std::string& pid,
                     const std::string& manufacturer, const std::string& product) {
    fs::path d = root / "devices/pci0/usb1" / name;
    put(d / "idVendor", vid + "\n");
    put(d / "idProduct", pid + "\n");
    if (!manufacturer.empty()) put(d / "manufacturer", manufacturer + "\n");
    put(d / "product", product + "\n");
    return d;
  }
  void partition(const fs::path& disk, const std::string& part) {
    fs::path real = disk / part;
    put(real / "partition", "1\n");
    fs::create_directories(root / "class/block");
    fs::create_directory_symlink(real, root / "class/block" / part);
  }
};

TEST_F(HostUsbDisksTest, UsbDisksGiveRecordsWithTheLetterOfTheirMountedPartition) {
  fs::path player = usbDevice("1-1", "4e58", "0570", "ORNEX", "KL570 Multimedia Player");
  scsiDisk(player / "1-1:1.0/host6/target6:0:0/6:0:0:0", "6:0:0:0", 0, "sdb", "ORNEX   ", "KL570           ");
  partition(player / "1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "sdb1");
  fs::path stick = usbDevice("1-2", "0781", "zz", "", "Stick");
  scsiDisk(stick / "1-2:1.0/host7/target7:0:0/7:0:0:0", "7:0:0:0", 0, "sdc", "Generic ", "Flash Disk      ");
  fs::path cd = usbDevice("1-3", "1234", "0001", "Maker", "USB CD");
  scsiDisk(cd / "1-3:1.0/host8/target8:0:0/8:0:0:0", "8:0:0:0", 5, "sr0", "Maker   ", "CD-ROM          ");
  scsiDisk(root / "devices/pci0/ata1/host0/target0:0:0/0:0:0:0", "0:0:0:0", 0, "sda", "ATA     ", "DISK            ");
  put(mountinfo,
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "36 22 8:17 / /media/me/KL570 rw,nosuid - vfat /dev/sdb1 rw\n");

  std::vector<win::DriveMapping> drives(2);
  drives[0].letter = 'C';
  drives[0].hostFolder = "/";
  drives[1].letter = 'E';
  drives[1].hostFolder = "/media/me/KL570/";
  auto disks = usb::HostUsbDisks({root.string(), mountinfo}, drives);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].letter, 'E');
  EXPECT_EQ(disks[0].vendorId, 0x4E58);
  EXPECT_EQ(disks[0].productId, 0x0570);
  EXPECT_EQ(disks[0].manufacturer, "ORNEX");
  EXPECT_EQ(disks[0].name, "KL570 Multimedia Player");
  EXPECT_EQ(disks[0].scsiVendor, "ORNEX   ");
  EXPECT_EQ(disks[0].scsiProduct, "KL570           ");
  EXPECT_EQ(disks[0].scsiRevision, "1.00");
  EXPECT_EQ(disks[1].letter, 0);      // not mounted: no drive letter
  EXPECT_EQ(disks[1].productId, 0);   // an id that is no number counts as 0
  EXPECT_EQ(disks[1].manufacturer, "");
}

TEST_F(HostUsbDisksTest, NoSysfsNoMountsNoRecords) {
  EXPECT_TRUE(usb::HostUsbDisks({root.string(), mountinfo}, {}).empty());
}

}  // namespace
