/*
 * Drives the removal of older players end to end on a simulated machine. Each test installs one or
 * more table records through InstallLegacyPlayer, runs the exported removal calls, then checks
 * registry and file state through snapshots, direct reads or the captured debug output.
 * removeOlderPlayer fixes the order an installer uses: find the player, remove its installed
 * program, hook, drivers and remnants, stop the recovery service, then search again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/sim/legacy_player_install.h"
#include "driverinst/tests/support/pellion_machine.h"
#include "platform/devices/setup/device_tree.h"
#include "platform/devices/setup/service_database.h"
#include "platform/win/registry.h"

namespace {

using pellion_test::Difference;
using pellion_test::PellionMachine;
using pellion_test::TakeSnapshot;

// An installer's whole removal of an older player, as it calls the exports.
void removeOlderPlayer() {
  std::uint16_t index = 0xFFFF;
  char name[128] = {};
  ASSERT_EQ(pellion::FindLegacyPlayers(&index, name), 1);
  EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(index, name), 1);
  EXPECT_EQ(pellion::RemoveLegacyPlayerHook(), 1);
  EXPECT_EQ(pellion::RemoveLegacyPlayerDrivers(), 1);
  EXPECT_EQ(pellion::RemoveLegacyPlayerRemnants(index), 0);
  pellion::CheckServiceName("kvrx3rec");
  // After the full sequence the same search finds nothing, so the uninstall entry is gone.
  EXPECT_EQ(pellion::FindLegacyPlayers(&index, name), 0);
}

// What the removal leaves by design: the drive menu's handler key, whose
// value "Default" it empties.
const char kMenuHandler[] = "HKCR\\Drive\\shellex\\ContextMenuHandlers\\Menu";

// Runs records 3, 7 and 8 on both NT and 9x systems and requires the snapshot after removal to
// match the one before install, apart from the drive menu handler key.
TEST(LegacyRemoval, EveryTraceGoesAndNothingElse) {
  for (const char* os : {"xp", "2000", "98", "me"}) {
    for (std::size_t index : {3u, 7u, 8u}) {
      SCOPED_TRACE(std::string(os) + " record " + std::to_string(index));
      PellionMachine pc(os);
      pellion_test::Snapshot before = TakeSnapshot(pc.machine());
      std::string error;
      ASSERT_TRUE(pellion::InstallLegacyPlayer(index, &error)) << error;
      pellion_test::Snapshot installed = TakeSnapshot(pc.machine());
      // More than 20 new entries show the install really did something, so an empty difference
      // below is not met trivially.
      ASSERT_GT(installed.size(), before.size() + 20);

      removeOlderPlayer();
      pellion_test::Snapshot after = TakeSnapshot(pc.machine());
      std::string left;
      // rfind from position 0 tests for a prefix, so the menu handler key and everything below it
      // are let through.
      for (const auto& [what, value] : after)
        if (!before.count(what) && what.rfind(kMenuHandler, 0) != 0) left += what + "\n";
      EXPECT_EQ(left, "");
      // Nothing the machine had before went, nor changed.
      std::string changed;
      for (const auto& [what, value] : before)
        if (!after.count(what) || after.at(what) != value) changed += what + "\n";
      EXPECT_EQ(changed, "");
    }
  }
}

TEST(LegacyRemoval, FindsTheOlderPlayerAndItsNames) {
  PellionMachine pc("xp");
  std::uint16_t index = 77;
  char name[128];
  std::strcpy(name, "unchanged");
  // With nothing installed the search returns 0 and leaves both outputs as the caller set them; a
  // null index pointer also just returns 0.
  EXPECT_EQ(pellion::FindLegacyPlayers(&index, name), 0);
  EXPECT_EQ(index, 77);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(pellion::FindLegacyPlayers(nullptr, name), 0);

  // Records without an uninstall key are never found by it.
  ASSERT_TRUE(pellion::InstallLegacyPlayer(35, nullptr));
  EXPECT_EQ(pellion::FindLegacyPlayers(&index, name), 0);

  // The first pair: found under its long name, removed under its short one.
  ASSERT_TRUE(pellion::InstallLegacyPlayer(8, nullptr));
  ASSERT_EQ(pellion::FindLegacyPlayers(&index, name), 1);
  EXPECT_EQ(index, 8);
  EXPECT_STREQ(name, "Corvane MP3 Manager");
  // Clears the captured output so the check below sees only what the removal logs.
  pc.takeDebugOutput();
  EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(index, name), 1);
  // RemoveInstalledLegacyPlayer rewrote the caller's buffer: "Corvane MP3 Manager" lost its
  // company word.
  EXPECT_STREQ(name, "MP3 Manager");
  std::string out = pc.takeDebugOutput();
  // rfind from position 0 requires the log to start with this block: the record's keys, company
  // and model, both folders, then the program folder's deletion.
  EXPECT_EQ(out.rfind(std::string("\nFound Corvane MP3 Manager\n\t\t") + pellion::kLegacyPlayers[8].uninstallKey +
                          " CRV128 CORVANE_\n\t\tCompany: Corvane  Model: CRV128\n"
                          "\t\tInstall folder: C:\\Program Files\\Corvane\\MP3 Manager\n"
                          "\t\tUninstall folder: C:\\Program Files\\Corvane\\Uninstall\n"
                          "\tDeleting C:\\Program Files\\Corvane\\MP3 Manager\n",
                      0),
            0u)
      << out;
  // The Start Menu folder named after the short name is deleted too, anywhere in the log.
  EXPECT_NE(out.find("\tDeleting C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\MP3 Manager\n"),
            std::string::npos);
  EXPECT_FALSE(pc.machine().exists("C:\\Program Files\\Corvane"));

  // The second pair keeps its long name and its second layout goes too.
  ASSERT_TRUE(pellion::InstallLegacyPlayer(7, nullptr));
  ASSERT_EQ(pellion::FindLegacyPlayers(&index, name), 1);
  EXPECT_STREQ(name, "Brantos Player Studio");
  EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(index, name), 1);
  EXPECT_STREQ(name, "Brantos Player Studio");
  win::HKEY key;
  EXPECT_EQ(win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Brantos", 0, win::KEY_READ, &key),
            win::ERROR_FILE_NOT_FOUND);
}

TEST(LegacyRemoval, LongNamesAndDangerousFoldersAreHeldToTheirBounds) {
  PellionMachine pc("xp");
  ASSERT_TRUE(pellion::InstallLegacyPlayer(3, nullptr));
  const std::string settings = "SOFTWARE\\Teskaro\\Teskaro TK200 Player\\Params";
  win::HKEY uninstall, params;
  ASSERT_EQ(win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE,
                               (std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                                pellion::kLegacyPlayers[3].uninstallKey)
                                   .c_str(),
                               0, win::KEY_ALL_ACCESS, &uninstall),
            win::ERROR_SUCCESS);
  // A 308-character display name must come back cut to 127 characters plus terminator.
  std::string longName = "Teskaro " + std::string(300, 'n');
  win::RegSetValueExA(uninstall, "DisplayName", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(longName.c_str()),
                      static_cast<win::DWORD>(longName.size() + 1));
  win::RegCloseKey(uninstall);

  // Eight guard bytes past the 128 the exports may write; the '#' fill shows any overrun.
  char name[128 + 8];
  std::memset(name, '#', sizeof name);
  std::uint16_t index = 0;
  ASSERT_EQ(pellion::FindLegacyPlayers(&index, name), 1);
  EXPECT_EQ(std::strlen(name), 127u);
  EXPECT_EQ(name[128], '#');  // nothing past the caller's 128 bytes

  // Folders a product's settings could name that must keep their files.
  pc.machine().writeFile("C:\\WINDOWS\\win.ini", "[windows]\r\n");
  pc.machine().writeFile("C:\\WINDOWS\\system32\\drivers\\disk.sys", "driver");
  pc.machine().writeFile("C:\\boot.ini", "[boot loader]\r\n");
  pc.machine().writeFile("C:\\Program Files\\shared.dll", "MZ");
  // Each pass points the product's Install Folder at a system, root, empty, parent-relative or
  // wildcard path; removal still returns 1 but must never log deleting it.
  for (const char* folder :
       {"C:\\WINDOWS", "C:\\", "C:", "", "C:\\WINDOWS\\system32\\drivers", "C:\\WINDOWS\\Start Menu\\..\\",
        "C:\\Program Files", "C:\\Program Files\\", "C:\\WINDOWS\\..", "C:\\WINDOWS\\*"}) {
    // RegCreateKeyA opens or recreates the Params key, so each pass sets the value whether or not
    // the previous removal took the key.
    ASSERT_EQ(win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, settings.c_str(), &params), win::ERROR_SUCCESS);
    win::RegSetValueExA(params, "Install Folder", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(folder),
                        static_cast<win::DWORD>(std::strlen(folder) + 1));
    win::RegCloseKey(params);
    char teskaro[128] = "Teskaro TK200 Player";
    pc.takeDebugOutput();
    EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(3, teskaro), 1);
    EXPECT_EQ(pc.takeDebugOutput().find(std::string("\tDeleting ") + folder + "\n"), std::string::npos) << folder;
  }
  // The planted files show none of those folders was emptied.
  for (const char* kept : {"C:\\WINDOWS\\win.ini", "C:\\WINDOWS\\system32\\drivers\\disk.sys", "C:\\boot.ini",
                           "C:\\Program Files\\shared.dll"})
    EXPECT_TRUE(pc.machine().exists(kept)) << kept;

  // A display name with no company gives folder names ending in a separator: refused.
  char blankCompany[128] = " TK200";
  EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(3, blankCompany), 1);
  EXPECT_TRUE(pc.machine().exists("C:\\Program Files\\shared.dll"));
  // Indexes past the table do nothing.
  char anyName[128] = "Teskaro TK200 Player";
  EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(38, anyName), 1);
  EXPECT_EQ(pellion::RemoveInstalledLegacyPlayer(0, nullptr), 1);
  // 0x10000 + 40 is past the table both as a whole and in its low 16 bits, which are 40.
  EXPECT_EQ(pellion::RemoveLegacyPlayerRemnants(0x10000 + 40), 0);
}

TEST(LegacyRemoval, KeysOfTheWrongKindChangeNothingElse) {
  PellionMachine pc("98");
  ASSERT_TRUE(pellion::InstallLegacyPlayer(3, nullptr));
  const pellion::LegacyPlayerRecord& r = pellion::kLegacyPlayers[3];
  auto setNumber = [](const std::string& path, const char* name) {
    win::HKEY key;
    ASSERT_EQ(win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    win::DWORD number = 1;
    win::RegSetValueExA(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&number), sizeof number);
    win::RegCloseKey(key);
  };
  // A display name that is no text is no display name.
  setNumber(std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + r.uninstallKey, "DisplayName");
  std::uint16_t index = 0;
  char name[128];
  EXPECT_EQ(pellion::FindLegacyPlayers(&index, name), 0);

  // A class registration whose name is no text: its own keys go, the other classes stay.
  std::string classRoot = "SYSTEM\\CurrentControlSet\\Services\\Class\\";
  // Besides the player's own class, another class's value is turned into a number to show the
  // driver removal leaves it alone.
  setNumber(classRoot + r.classGuid, "Class");
  setNumber(classRoot + "SCSIAdapter\\0001", "PortDriver");
  pellion_test::Snapshot before = TakeSnapshot(pc.machine());
  EXPECT_EQ(pellion::RemoveLegacyPlayerDrivers(), 1);
  std::string difference = Difference(before, TakeSnapshot(pc.machine()));
  std::string gone = "- HKLM\\System\\CurrentControlSet\\Services\\Class\\" + std::string(r.classGuid);
  // Only the player's class key and its two values go: the default string and the Class number 1,
  // shown as type 1 (REG_SZ) and type 4 (REG_DWORD) with their bytes in hex.
  EXPECT_EQ(difference, gone + "\n" + gone + " => \"\"=1:5445534b41524f204d503320506c617965727300\n" + gone +
                            " => \"Class\"=4:01000000\n");
}

}  // namespace
