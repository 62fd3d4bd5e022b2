/*
 * Tests the desktop entry that opens MP3 files with the program. One test checks the entry's text
 * for a given program path. The other, on the real machine, checks that registering installs the
 * entry under XDG_DATA_HOME and unregistering removes it.
 */
#include "music/core/mp3_desktop_entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "music/core/mp3_association.h"
#include "platform/win/machine.h"

namespace virelo {
namespace {

TEST(Mp3DesktopEntry, ExecPassesOpenAndTheFileWithTheProgramQuoted) {
  std::string text = Mp3DesktopEntryText("/opt/my kit/Vir\"elo$");
  // In the file, the quote and the dollar of the path each get two backslashes in front, while the
  // space is left to the surrounding quotes.
  EXPECT_NE(text.find("Exec=\"/opt/my kit/Vir\\\\\"elo\\\\$\" /open %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MimeType=audio/mpeg;\n"), std::string::npos);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
}

// On this computer registering the association installs the entry and
// unregistering takes it away; the registry side is tested on its own.
TEST(Mp3DesktopEntry, ComesAndGoesWithTheAssociationOnThisComputer) {
  std::string home = std::filesystem::temp_directory_path().string() + "/kl570-xdg-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, hence home.data().
  ASSERT_TRUE(::mkdtemp(home.data()));
  const char* oldData = std::getenv("XDG_DATA_HOME");
  std::string saved = oldData ? oldData : "";
  ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  // An empty name selects the real machine, which the next line checks.
  win::SelectMachine("");
  ASSERT_FALSE(win::CurrentMachine().simulated());

  // The drive-letter path is turned into /opt/kit/Virelo in the Exec line.
  EXPECT_TRUE(RegisterMp3Association("Z:\\opt\\kit\\Virelo"));
  std::ifstream in(home + "/applications/kl570-virelo.desktop");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Exec=\"/opt/kit/Virelo\" /open %f"), std::string::npos) << text.str();
  UnregisterMp3Association();
  EXPECT_FALSE(std::filesystem::exists(home + "/applications/kl570-virelo.desktop"));

  // Puts XDG_DATA_HOME back as it was, unsetting it if it had no value before.
  if (oldData) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
  win::SelectMachine("");
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace virelo
