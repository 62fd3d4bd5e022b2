// The registry's device maps that the machine builds from its devices,
// read the way the ASPI layer (NT) and the updater (9x) read them.
#include <gtest/gtest.h>

#include "platform/devices/player/tests/player_fixture.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/win/registry.h"

namespace {

// Reads a REG_SZ value under HKLM. It returns "<no key>" when the key won't open, and "<no value>"
// when the value is missing, isn't a string or won't fit in 256 bytes, so a test can tell a
// missing key from an empty one.
std::string text(const char* key, const char* value) {
  win::HKEY k = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_READ, &k) != win::ERROR_SUCCESS) return "<no key>";
  char buf[256] = {};
  win::DWORD size = sizeof buf, type = 0;
  win::LONG rc = win::RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<win::BYTE*>(buf), &size);
  win::RegCloseKey(k);
  return rc == win::ERROR_SUCCESS && type == win::REG_SZ ? std::string(buf) : "<no value>";
}

// Enumerates subkeys by index until RegEnumKeyExA fails. A missing key yields an empty list, the
// same as a key with no subkeys.
std::vector<std::string> subkeys(const char* key) {
  std::vector<std::string> out;
  win::HKEY k = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_READ, &k) != win::ERROR_SUCCESS) return out;
  for (win::DWORD i = 0;; ++i) {
    char name[260];
    win::DWORD size = sizeof name;
    if (win::RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != win::ERROR_SUCCESS) break;
    out.emplace_back(name);
  }
  win::RegCloseKey(k);
  return out;
}

TEST(DeviceMaps, NtDeviceMapFollowsThePlayer) {
  kltest::PlayerMachine player("xp");
  const char* unit = "Hardware\\DeviceMap\\Scsi\\Scsi Port 0\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0";
  EXPECT_EQ(text("Hardware\\DeviceMap\\Scsi\\Scsi Port 0", "Driver"), "usbstor");
  // The identifier is the 8-, 16- and 4-byte INQUIRY texts run together.
  EXPECT_EQ(text(unit, "Identifier"), "ORNEX   KL570           1.00");
  EXPECT_EQ(text(unit, "Type"), "DiskPeripheral");
  // Beside the target, the bus also lists an initiator entry.
  EXPECT_EQ(subkeys("Hardware\\DeviceMap\\Scsi\\Scsi Port 0\\Scsi Bus 0"),
            (std::vector<std::string>{"Initiator Id 255", "Target Id 0"}));
  // A second player takes the next port; the first one unplugged leaves
  // only the second, now on port 0.
  std::string error;
  auto second = devices::AddVirtualPlayer(kltest::SmallPlayer(), &error);
  ASSERT_TRUE(second) << error;
  // The second player adds a second port.
  EXPECT_EQ(subkeys("Hardware\\DeviceMap\\Scsi").size(), 2u);
  // The "vanished" knob unplugs the first player, and the remaining one is renumbered to port 0.
  player.knob("vanished", "1");
  EXPECT_EQ(subkeys("Hardware\\DeviceMap\\Scsi"), std::vector<std::string>{"Scsi Port 0"});
  devices::VirtualPlayer::At(*second)->update([](devices::PlayerDescription& d) { d.vanished = true; });
  EXPECT_TRUE(subkeys("Hardware\\DeviceMap\\Scsi").empty());
  // The Scsi key itself remains, since the result is "<no value>" and not "<no key>".
  EXPECT_EQ(text("Hardware\\DeviceMap\\Scsi", "x"), "<no value>");  // the key stays, empty
  EXPECT_TRUE(subkeys("Enum\\SCSI").empty());
}

TEST(DeviceMaps, NineXEnumNamesTheDriveLetter) {
  kltest::PlayerMachine player("98");
  std::vector<std::string> players = subkeys("Enum\\SCSI");
  // The single player shows up as one device key with one instance beneath it.
  ASSERT_EQ(players, std::vector<std::string>{"ORNEX___KL570___________1"});
  std::vector<std::string> instances = subkeys("Enum\\SCSI\\ORNEX___KL570___________1");
  ASSERT_EQ(instances.size(), 1u);
  std::string key = "Enum\\SCSI\\ORNEX___KL570___________1\\" + instances[0];
  EXPECT_EQ(text(key.c_str(), "SCSILUN"), "0");
  EXPECT_EQ(text(key.c_str(), "CurrentDriveLetterAssignment"), std::string(1, player.letter()));
  EXPECT_EQ(text(key.c_str(), "Class"), "DiskDrive");
  // In recovery mode the player is no SCSI device.
  devices::VirtualPlayer::At(player.playerFolder())->update([](devices::PlayerDescription& d) {
    d.mode = devices::PlayerMode::Recovery;
  });
  // Recovery mode removes the player from both the 9x enum and the NT device map.
  EXPECT_TRUE(subkeys("Enum\\SCSI").empty());
  EXPECT_TRUE(subkeys("Hardware\\DeviceMap\\Scsi").empty());
}

}  // namespace
