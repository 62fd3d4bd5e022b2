// The installed kit as the host machine finds it, and the program folders
// it lays out under C: in the writable place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/host_kit.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Makes any missing parent folders first; binary mode keeps the CRLF line ends of the ini texts
// byte for byte.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh machine folder with a kit under prefix: its ini in lib/kl570, Virelo's
// files under share, binaries in bin; driveC is where PrepareProgramFolders lays out C:.
class InstalledKit : public ::testing::Test {
 protected:
  kltest::TempMachine machine;
  fs::path prefix = fs::path(machine.folder()) / "prefix";
  fs::path driveC = fs::path(machine.folder()) / "data/drive_c";

  void SetUp() override {
    // Binary and Source are relative to the ini's folder, so ../../bin/Virelo from
    // prefix/lib/kl570 is prefix/bin/Virelo. Virelo's Folder ends in a backslash and Pendrel's
    // does not; Pendrel lists no Source, Files or Modules.
    put(prefix / "lib/kl570/kit.ini",
        "[Kit]\r\nData=\r\n\r\n"
        "[Program Virelo]\r\nFolder=C:\\Program Files\\Virelo\\\r\nBinary=../../bin/Virelo\r\n"
        "Source=../../share/kl570/Virelo\r\nFiles=config.ini;Language;Help\r\n"
        "Modules=usb.dll=libusb-info.so;SCALINK.DLL=libscalink.so\r\n\r\n"
        "[Program Pendrel]\r\nFolder=C:\\Program Files\\Pendrel\r\nBinary=../../bin/Pendrel\r\n\r\n"
        "[Folder System]\r\nFolder=C:\\WINDOWS\\system32\r\nModules=Scalink.dll=libusb-info.so\r\n");
    // Only the first module library is installed; libscalink.so is missing, and the kit holds no
    // Help for Virelo.
    put(prefix / "lib/kl570/libusb-info.so", "ELF");
    put(prefix / "share/kl570/Virelo/config.ini", "[VIRELO.EXE]\r\n");
    put(prefix / "share/kl570/Virelo/Language/English.ini", "[STR]\r\n");
    put(prefix / "bin/Pendrel", "ELF");
  }
};

TEST_F(InstalledKit, FoundFromTheProgramsFolderWithPathsFromItsOwn) {
  auto kit = host::FindKit((prefix / "bin").string());
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->folder, (prefix / "lib/kl570").string());
  ASSERT_EQ(kit->programs.size(), 3u);
  // The third section is [Folder System]: listed with the programs, but with program false.
  EXPECT_FALSE(kit->programs[2].program);
  const host::KitProgram& virelo = kit->programs[0];
  EXPECT_EQ(virelo.windowsFolder, "C:\\Program Files\\Virelo");
  EXPECT_EQ(virelo.binary, (prefix / "bin/Virelo").string());
  EXPECT_EQ(virelo.files, (std::vector<std::string>{"config.ini", "Language", "Help"}));
  ASSERT_EQ(virelo.modules.size(), 2u);
  EXPECT_EQ(virelo.modules[0].second, (prefix / "lib/kl570/libusb-info.so").string());
  auto entries = host::KitProgramEntries(*kit);
  ASSERT_EQ(entries.size(), 2u);  // a folder of modules is no program
  // The path is Pendrel's folder plus its binary's file name with .exe.
  EXPECT_EQ(entries[1].windowsPath, "C:\\Program Files\\Pendrel\\Pendrel.exe");
  EXPECT_FALSE(host::FindKit(machine.folder() + "/elsewhere"));
}

TEST_F(InstalledKit, ProgramFoldersLinkTheKitAndKeepTheirOwnData) {
  auto kit = host::FindKit((prefix / "bin").string());
  ASSERT_TRUE(kit);
  host::PrepareProgramFolders(*kit, driveC.string());
  fs::path virelo = driveC / "Program Files/Virelo";
  // Names in Files become symlinks into the kit's Source folder.
  EXPECT_TRUE(fs::is_symlink(virelo / "config.ini"));
  EXPECT_EQ(read(virelo / "Language/English.ini"), "[STR]\r\n");
  EXPECT_FALSE(fs::exists(virelo / "Help"));  // the kit has none
  // A module becomes a one-line text file naming the resolved library, not a copy of it.
  EXPECT_EQ(read(virelo / "usb.dll"), "KL570-MODULE " + (prefix / "lib/kl570/libusb-info.so").string() + "\r\n");
  EXPECT_FALSE(fs::exists(virelo / "SCALINK.DLL"));  // not installed
  EXPECT_TRUE(fs::is_directory(virelo / "DATA"));
  EXPECT_TRUE(fs::is_directory(driveC / "Program Files/Pendrel"));
  // The folder section lays out its module too, under the name as the ini spells it.
  EXPECT_TRUE(fs::exists(driveC / "WINDOWS/system32/Scalink.dll"));

  // What the programs write stays in the writable place; a file put in a
  // link's place (an update) stays too; a moved kit is linked anew.
  put(virelo / "DATA/VIRELO.LST", "list");
  fs::remove(virelo / "config.ini");
  put(virelo / "config.ini", "updated");
  fs::rename(prefix, fs::path(machine.folder()) / "moved");
  // Found again from its new bin folder, the kit is prepared anew without touching DATA or the
  // replaced file.
  kit = host::FindKit((fs::path(machine.folder()) / "moved/bin").string());
  ASSERT_TRUE(kit);
  host::PrepareProgramFolders(*kit, driveC.string());
  EXPECT_EQ(read(virelo / "DATA/VIRELO.LST"), "list");
  EXPECT_EQ(read(virelo / "config.ini"), "updated");
  EXPECT_EQ(read(virelo / "Language/English.ini"), "[STR]\r\n");
  EXPECT_FALSE(fs::exists(fs::path(machine.folder()) / "moved/share/kl570/Virelo/DATA"));
}

}  // namespace
