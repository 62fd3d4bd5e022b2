// The host's volumes and their drive letters, from a sysfs tree laid out
// as the kernel's and a made-up mount table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/host/host_drive_letters.h"
#include "platform/host/host_volumes.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a single call lays out a deep sysfs path.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

struct Partition {
  int number;
  std::uint64_t start, sectors;
};

// Builds a fake sysfs and a mountinfo file under a temporary folder. sources points the scanners
// at them, with /dev as the node folder.
class HostTree : public ::testing::Test {
 protected:
  kltest::TempMachine machine;
  fs::path root = fs::path(machine.folder()) / "sys";
  std::string mountinfo = machine.folder() + "/mountinfo";
  host::HostScsiSources sources{root.string(), mountinfo, "/dev"};
  // The next minor number to hand out, so each disk and partition gets a distinct 8:N number in
  // creation order.
  int minor = 0;

  // A SCSI device under `parent` (a USB interface or a controller).
  void scsi(const fs::path& parent, unsigned host, int type, const std::string& vendor, const std::string& model,
            const std::string& block, bool removable, std::uint64_t sectors, const std::vector<Partition>& parts) {
    std::string hctl = std::to_string(host) + ":0:0:0";
    fs::path dev = parent / ("host" + std::to_string(host)) / ("target" + std::to_string(host) + ":0:0") / hctl;
    put(dev / "type", std::to_string(type));
    put(dev / "vendor", vendor);
    put(dev / "model", model);
    put(dev / "rev", "1.00");
    put(root / "class/scsi_host" / ("host" + std::to_string(host)) / "proc_name", "usb-storage");
    fs::create_directories(root / "class/scsi_device" / hctl);
    fs::create_symlink(dev, root / "class/scsi_device" / hctl / "device");
    fs::path disk = dev / "block" / block;
    put(disk / "removable", removable ? "1" : "0");
    put(disk / "size", std::to_string(sectors));
    put(disk / "dev", "8:" + std::to_string(minor++));
    fs::create_directories(root / "class/block");
    fs::create_symlink(disk, root / "class/block" / block);
    for (const Partition& p : parts) {
      std::string name = block + std::to_string(p.number);
      fs::path part = disk / name;
      put(part / "partition", std::to_string(p.number));
      put(part / "start", std::to_string(p.start));
      put(part / "size", std::to_string(p.sectors));
      put(part / "dev", "8:" + std::to_string(minor++));
      fs::create_symlink(part, root / "class/block" / name);
    }
  }
  // Makes a USB device folder with idVendor and idProduct, adding serial only when one is given.
  // It returns the first interface folder, under which scsi() nests the host.
  fs::path usb(const std::string& port, const std::string& vid, const std::string& pid, const std::string& serial) {
    fs::path u = root / "devices/pci0000:00/usb1" / port;
    put(u / "idVendor", vid);
    put(u / "idProduct", pid);
    if (!serial.empty()) put(u / "serial", serial);
    return u / (port + ":1.0");
  }
  void mounts(const std::string& text) { put(mountinfo, text); }
};

TEST_F(HostTree, EveryPartitionAndCdDriveIsAVolumeMountedOrNot) {
  scsi(root / "devices/pci0000:00/ata1", 0, 0, "ATA", "SYSTEM DISK", "sda", false, 1000000,
       {{1, 2048, 500000}, {2, 502048, 2}, {5, 504096, 400000}});
  scsi(usb("1-2", "4e58", "0570", "KL0001"), 6, 0, "ORNEX", "KL570", "sdb", true, 131072, {{1, 32, 131040}});
  scsi(usb("1-3", "0781", "5567", ""), 7, 0, "Generic", "Flash Disk", "sdc", true, 524288, {});
  scsi(root / "devices/pci0000:00/ata2", 2, 5, "HL-DT-ST", "DVDRAM", "sr0", true, 0, {});
  scsi(root / "devices/pci0000:00/ata3", 3, 0, "ATA", "SPARE", "sdd", false, 1000, {});  // fixed, no table
  mounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "40 22 8:5 / /media/u/KL570 rw,nosuid - vfat /dev/sdb1 rw\n");

  std::vector<host::HostVolume> v = host::ScanHostVolumes(sources);
  // The volumes come in SCSI host order (0, 2, 6, 7): sda1, sda5, sr0, sdb1 and sdc. sda2 and the
  // fixed, unpartitioned sdd give no volume.
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].block, "sda1");
  EXPECT_EQ(v[0].type, win::DRIVE_FIXED);
  EXPECT_EQ(v[0].mountPoints, std::vector<std::string>{"/"});
  EXPECT_EQ(v[1].block, "sda5");  // the extended partition's entry is none
  EXPECT_EQ(v[2].block, "sr0");
  EXPECT_EQ(v[2].type, win::DRIVE_CDROM);
  EXPECT_EQ(v[3].block, "sdb1");
  EXPECT_EQ(v[3].disk, "sdb");
  EXPECT_EQ(v[3].type, win::DRIVE_REMOVABLE);
  // Start and size are converted from sectors to bytes: 32*512 = 16384 and 131040*512.
  EXPECT_EQ(v[3].firstByte, 32u * 512);
  EXPECT_EQ(v[3].bytes, 131040u * 512);
  // The identity ends in #1 for partition 1; the whole-disk sdc below ends in #0.
  EXPECT_EQ(v[3].identity, "USB\\VID_4e58&PID_0570\\KL0001&LUN_0#1");
  EXPECT_EQ(v[3].mountPoints, std::vector<std::string>{"/media/u/KL570"});
  // A stick without a partition table is one volume; its port tells it apart.
  EXPECT_EQ(v[4].block, "sdc");
  EXPECT_EQ(v[4].identity, "USB\\VID_0781&PID_5567\\PORT_1-3&LUN_0#0");
  EXPECT_TRUE(v[4].mountPoints.empty());
}

// Keeps the remembered letters in a map, so tests can read them and preset them.
struct FakeMemory : host::LetterMemory {
  std::map<std::string, char> letters;
  std::map<std::string, char> recall() override { return letters; }
  void remember(const std::string& identity, char letter) override { letters[identity] = letter; }
};

// A minimal volume: disk is the first three characters of the block name, names starting with "sr"
// are CD drives, and all others are removable.
host::HostVolume volume(const std::string& block, const std::string& identity, std::string mountPoint = {}) {
  host::HostVolume v;
  v.block = block;
  v.disk = block.substr(0, 3);
  v.identity = identity;
  v.type = block.compare(0, 2, "sr") == 0 ? win::DRIVE_CDROM : win::DRIVE_REMOVABLE;
  if (!mountPoint.empty()) v.mountPoints.push_back(mountPoint);
  return v;
}

// Renders the mappings in order as "letter=device ", using the host folder when there is no
// device, so one string shows the whole assignment.
std::string letters(const std::vector<win::DriveMapping>& drives) {
  std::string out;
  for (const win::DriveMapping& d : drives) out += std::string(1, d.letter) + "=" + (d.device.empty() ? d.hostFolder : d.device) + " ";
  return out;
}

TEST_F(HostTree, AVolumeGetsItsLetterBackWhileItIsFree) {
  const std::vector<win::DriveMapping> own = {{'C', "/data/drive_c", win::DRIVE_FIXED, std::nullopt},
                                              {'Z', "/", win::DRIVE_FIXED, std::nullopt}};
  FakeMemory memory;
  auto first = host::AssignDriveLetters({volume("sdb1", "player#1", "/media/u/KL570")}, own, memory);
  // C: and Z: come from own; the player takes D:, the first free letter, and that letter is
  // remembered under its identity.
  EXPECT_EQ(letters(first), "C=/data/drive_c D=sdb1 Z=/ ");
  EXPECT_EQ(first[1].hostFolder, "/media/u/KL570");
  EXPECT_EQ(memory.letters["player#1"], 'D');

  // The player away, a stick takes D:; with both back each has its own.
  EXPECT_EQ(letters(host::AssignDriveLetters({volume("sdb1", "stick#0")}, own, memory)), "C=/data/drive_c D=sdb1 Z=/ ");
  EXPECT_EQ(memory.letters["stick#0"], 'D');
  // The memory is preset so the player gets E: while the stick keeps its remembered D:.
  memory.letters["player#1"] = 'E';
  EXPECT_EQ(letters(host::AssignDriveLetters({volume("sdb1", "stick#0"), volume("sdc1", "player#1")}, own, memory)),
            "C=/data/drive_c D=sdb1 E=sdc1 Z=/ ");
  // Unmounted, the letter stays, without a folder.
  auto unmounted = host::AssignDriveLetters({volume("sdc1", "player#1")}, own, memory);
  EXPECT_EQ(letters(unmounted), "C=/data/drive_c E=sdc1 Z=/ ");
  EXPECT_EQ(unmounted[1].hostFolder, "");
}

TEST_F(HostTree, MachineIniPinsAVolumeByItsFolderOrItsNode) {
  // As machine.ini gives them with only their Folder=: of type fixed.
  const std::vector<win::DriveMapping> own = {{'C', "/data/drive_c", win::DRIVE_FIXED, std::nullopt},
                                              {'K', "/media/u/KL570", win::DRIVE_FIXED, std::nullopt},
                                              {'R', "/dev/sr0", win::DRIVE_FIXED, std::nullopt},
                                              {'Z', "/", win::DRIVE_FIXED, std::nullopt}};
  FakeMemory memory;
  // K: pins a volume by its folder and R: by its node. sdc and sdd share one identity, so both get
  // letters in turn but only the first is remembered.
  auto drives = host::AssignDriveLetters(
      {volume("sdb1", "player#1", "/media/u/KL570"), volume("sr0", "cd#0"), volume("sdc", "same#0"),
       volume("sdd", "same#0")},
      own, memory);
  // The result is sorted by letter, so drives[3] is K: and drives[4] is R:.
  EXPECT_EQ(letters(drives), "C=/data/drive_c D=sdc E=sdd K=sdb1 R=sr0 Z=/ ");
  EXPECT_EQ(drives[3].hostFolder, "/media/u/KL570");
  EXPECT_EQ(drives[4].hostFolder, "");  // an audio CD has nothing mounted
  // A pinned volume keeps the type of its device.
  EXPECT_EQ(drives[3].type, static_cast<win::UINT>(win::DRIVE_REMOVABLE));
  EXPECT_EQ(drives[4].type, static_cast<win::UINT>(win::DRIVE_CDROM));
  // Two disks telling the same identity: the first is remembered.
  EXPECT_EQ(memory.letters.size(), 1u);
  EXPECT_EQ(memory.letters["same#0"], 'D');
}

}  // namespace
