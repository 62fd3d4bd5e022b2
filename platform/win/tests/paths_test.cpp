#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/testing/temp_machine.h"
#include "platform/win/paths.h"

namespace {

TEST(FullWindowsPath, FoldsAgainstTheCurrentFolder) {
  kltest::TempMachine machine;
  ASSERT_TRUE(std::filesystem::create_directories(machine.hostPath("C:\\") + "/Work/Sub"));
  ASSERT_TRUE(win::SetCurrentDirectoryA("C:\\Work"));
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a.mp3", "C:\\Work\\a.mp3"},
      {"..\\b.mp3", "C:\\b.mp3"},
      {"Sub\\.\\..\\c", "C:\\Work\\c"},
      {"\\x\\y", "C:\\x\\y"},
      {"c:/Music//Song.MP3", "C:\\Music\\Song.MP3"},
      {"C:\\..\\..", "C:\\"},
      {"D:\\DATA\\", "D:\\DATA\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(win::FullWindowsPath(c.in), c.out) << c.in;
  char buf[win::MAX_PATH];
  EXPECT_EQ(win::GetCurrentDirectoryA(sizeof buf, buf), 7u);
  EXPECT_STREQ(buf, "C:\\Work");
}

TEST(HostPathOf, MatchesExistingComponentsWithoutRegardToCase) {
  kltest::TempMachine machine;
  std::string root = machine.hostPath("C:\\");
  std::filesystem::create_directories(root + "/Program Files/Virelo");
  std::ofstream(root + "/Program Files/Virelo/config.ini") << "x";
  EXPECT_EQ(win::HostPathOf("c:\\PROGRAM FILES\\virelo\\CONFIG.INI"), root + "/Program Files/Virelo/config.ini");
  // What does not exist yet keeps the case the program gave.
  EXPECT_EQ(win::HostPathOf("C:\\program files\\Virelo\\New\\File.txt"),
            root + "/Program Files/Virelo/New/File.txt");
  EXPECT_EQ(win::HostPathOf("Q:\\nothing"), "");
}

// A folder reached through a symbolic link is still matched inside, as the
// music folder of many users is.
TEST(HostPathOf, MatchesInsideAFolderReachedThroughALink) {
  kltest::TempMachine machine;
  namespace fs = std::filesystem;
  std::string root = machine.hostPath("C:\\");
  fs::create_directories(root + "/Real/Album");
  std::ofstream(root + "/Real/Album/Song.mp3") << "x";
  fs::create_directory_symlink(root + "/Real", root + "/Music");
  EXPECT_EQ(win::HostPathOf("C:\\MUSIC\\album\\SONG.MP3"), root + "/Music/Album/Song.mp3");
  // A link to a file is matched, but nothing lies below it.
  fs::create_symlink(root + "/Real/Album/Song.mp3", root + "/Link.mp3");
  EXPECT_EQ(win::HostPathOf("C:\\link.MP3\\x"), root + "/Link.mp3/x");
}

// A folder's listing is kept between matches while the folder is unchanged;
// every change to it, from this process or by hand, shows at once.
TEST(HostPathOf, SeesEveryChangeToAFolderItMatchedInBefore) {
  kltest::TempMachine machine;
  namespace fs = std::filesystem;
  std::string music = machine.hostPath("C:\\") + "/Music";
  fs::create_directories(music);
  std::ofstream(music + "/Old.mp3") << "x";
  // Long enough for the folder's change to lie behind a kept listing.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(win::HostPathOf("C:\\Music\\song.LRC"), music + "/song.LRC");
  EXPECT_EQ(win::HostPathOf("C:\\MUSIC\\OLD.MP3"), music + "/Old.mp3");

  std::ofstream(music + "/Song.lrc") << "x";
  EXPECT_EQ(win::HostPathOf("C:\\Music\\song.LRC"), music + "/Song.lrc");
  fs::rename(music + "/Song.lrc", music + "/sOnG.lrc");
  EXPECT_EQ(win::HostPathOf("C:\\Music\\song.LRC"), music + "/sOnG.lrc");
  fs::remove(music + "/sOnG.lrc");
  EXPECT_EQ(win::HostPathOf("C:\\Music\\song.LRC"), music + "/song.LRC");

  // Another folder in its place, with the same change time or not.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(win::HostPathOf("C:\\Music\\song.LRC"), music + "/song.LRC");
  fs::rename(music, music + ".old");
  fs::create_directories(music);
  std::ofstream(music + "/SONG.LRC") << "x";
  EXPECT_EQ(win::HostPathOf("C:\\Music\\song.LRC"), music + "/SONG.LRC");
}

TEST(HostPathOf, ConvertsNamesThroughTheCodePage) {
  sim::MachineSpec spec;
  spec.settings.codePage = 936;
  kltest::TempMachine machine(spec);
  // "音乐" in code page 936 is D2 F4 C0 D6.
  std::string name = "C:\\\xD2\xF4\xC0\xD6.mp3";
  EXPECT_EQ(win::HostPathOf(name), machine.hostPath("C:\\") + "/\xE9\x9F\xB3\xE4\xB9\x90.mp3");
  EXPECT_EQ(win::WindowsPathOf(machine.hostPath("C:\\") + "/\xE9\x9F\xB3\xE4\xB9\x90.mp3"), name);
}

TEST(WindowsPathOf, PrefersTheLongestDriveFolderAndFallsBackToZ) {
  sim::MachineSpec spec;
  spec.drives.push_back(sim::DriveSpec{'E', win::DRIVE_REMOVABLE, std::nullopt, "drives/C/player"});
  kltest::TempMachine machine(spec);
  std::string c = machine.hostPath("C:\\");
  EXPECT_EQ(win::WindowsPathOf(c + "/player/SYSTEM/x"), "E:\\SYSTEM\\x");
  EXPECT_EQ(win::WindowsPathOf(c + "/other"), "C:\\other");
  EXPECT_EQ(win::WindowsPathOf("/usr/share/../lib"), "Z:\\usr\\lib");
}

TEST(GetModuleFileName, NamesTheProgramTheMachineLists) {
  sim::MachineSpec spec;
  spec.programs.push_back(win::ProgramEntry{"Virelo", "C:\\Program Files\\Virelo\\Virelo.exe", ""});
  kltest::TempMachine machine(spec);
  win::SetProgramIdentity("Virelo");
  char buf[win::MAX_PATH];
  EXPECT_EQ(win::GetModuleFileNameA(nullptr, buf, sizeof buf), 34u);
  EXPECT_STREQ(buf, "C:\\Program Files\\Virelo\\Virelo.exe");
  char small[8];
  EXPECT_EQ(win::GetModuleFileNameA(nullptr, small, sizeof small), 7u);
  EXPECT_STREQ(small, "C:\\Prog");
  win::SetProgramIdentity("");
}

}  // namespace
