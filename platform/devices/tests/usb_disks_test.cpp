// The USB side of a simulated machine: its players in mass-storage mode
// and its plain USB disks, with the texts they report and the drive
// letters they show; plugging and unplugging change the drive mask.
#include "platform/devices/usb_disks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/devices/player/player_setup.h"
#include "platform/devices/player/tests/player_fixture.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/win/volumes.h"

namespace {

// Tests the letter's bit in GetLogicalDrives' mask, with bit 0 for A, so 'G' is bit 6.
bool letterShows(char letter) { return (win::GetLogicalDrives() >> (letter - 'A')) & 1; }

TEST(UsbDisks, PlayersAndPlainDisksInFolderOrderWithTheirTexts) {
  kltest::PlayerMachine m("xp");
  // Together with the fixture's player, this stick and the letterless disk make three entries,
  // listed in folder order.
  devices::UsbDiskOptions stick;
  stick.letter = 'G';
  ASSERT_TRUE(devices::AddUsbDisk(stick));
  devices::UsbDiskOptions hidden;
  hidden.noLetter = true;
  hidden.usb.name = "No Letter";
  ASSERT_TRUE(devices::AddUsbDisk(hidden));

  std::vector<devices::UsbDisk> disks = devices::MachineUsbDisks();
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_TRUE(disks[0].player);
  EXPECT_EQ(disks[0].letter, m.letter());
  EXPECT_EQ(disks[0].usb.vendorId, 0x4E58);
  // The SCSI texts are blank-padded: "ORNEX" to 8 bytes, "KL570" to 16.
  EXPECT_EQ(disks[0].scsiVendor, "ORNEX   ");
  EXPECT_EQ(disks[0].scsiProduct, "KL570           ");
  EXPECT_EQ(disks[0].scsiRevision, "1.00");
  EXPECT_FALSE(disks[1].player);
  EXPECT_EQ(disks[1].letter, 'G');
  // The default product "Flash Disk" is padded to 16 bytes.
  EXPECT_EQ(disks[1].scsiProduct, "Flash Disk      ");
  // With noLetter set, the entry reports letter 0.
  EXPECT_EQ(disks[2].letter, 0);
  EXPECT_EQ(disks[2].usb.name, "No Letter");
  EXPECT_TRUE(letterShows('G'));
}

TEST(UsbDisks, ATakenLetterIsRefusedAndAFreeOneChosen) {
  kltest::PlayerMachine m("xp");
  devices::UsbDiskOptions same;
  same.letter = m.letter();
  std::string error;
  // The player's letter is refused, with a message containing "taken".
  EXPECT_FALSE(devices::AddUsbDisk(same, &error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  // Default options have letter 0, so AddUsbDisk takes the first free letter from D up.
  devices::UsbDiskOptions any;
  ASSERT_TRUE(devices::AddUsbDisk(any));
  std::vector<devices::UsbDisk> disks = devices::MachineUsbDisks();
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_NE(disks[1].letter, 0);
  EXPECT_NE(disks[1].letter, m.letter());
}

// An unplugged device and a player in recovery mode are no USB disks; an
// unplugged one keeps its letter for when it comes back.
TEST(UsbDisks, UnpluggedAndRecoveringDevicesAreNotListed) {
  kltest::PlayerMachine m("xp");
  devices::UsbDiskOptions stick;
  stick.letter = 'G';
  auto folder = devices::AddUsbDisk(stick);
  ASSERT_TRUE(folder);

  ASSERT_TRUE(devices::SetDevicePlugged(m.playerFolder(), false));
  ASSERT_TRUE(devices::SetDevicePlugged(*folder, false));
  EXPECT_TRUE(devices::MachineUsbDisks().empty());
  EXPECT_FALSE(letterShows(m.letter()));
  EXPECT_FALSE(letterShows('G'));
  // G no longer shows, but the unplugged stick's device.ini still names it, so it stays reserved.
  EXPECT_TRUE(devices::DriveLetterTaken('G'));

  ASSERT_TRUE(devices::SetDevicePlugged(*folder, true));
  ASSERT_TRUE(devices::SetDevicePlugged(m.playerFolder(), true));
  EXPECT_EQ(devices::MachineUsbDisks().size(), 2u);
  EXPECT_TRUE(letterShows(m.letter()));
  EXPECT_TRUE(letterShows('G'));

  // Recovery mode removes the player from the list, leaving only the stick.
  ASSERT_TRUE(devices::VirtualPlayer::At(m.playerFolder())->update([](devices::PlayerDescription& d) {
    d.mode = devices::PlayerMode::Recovery;
  }));
  std::vector<devices::UsbDisk> disks = devices::MachineUsbDisks();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_FALSE(disks[0].player);
}

TEST(UsbDisks, ABrokenDeviceFileIsPassedOver) {
  kltest::PlayerMachine m("xp");
  std::filesystem::path junk = std::filesystem::path(m.machine().folder()) / "devices/usbdisk7";
  std::filesystem::create_directories(junk);
  std::ofstream(junk / "device.ini") << "[Device]\r\nKind=usbdisk\r\nCapacity=-5\r\nLetter=??\r\n[Usb]\r\nVendorId=zz\r\n";
  std::vector<devices::UsbDisk> disks = devices::MachineUsbDisks();
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[1].letter, 0);
  // A folder without a device.ini cannot be plugged, so the call fails.
  EXPECT_EQ(devices::SetDevicePlugged((junk / "none").string(), true), false);
}

}  // namespace
