/*
 * Checks the status bar texts: the time formats for groups and songs, and the player and group
 * lines filled in from the language file's texts 61226 and 61227.
 */
#include "music/ui/status_line_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "music/ui/song_list_model.h"
#include "platform/testing/temp_machine.h"

namespace {

using namespace virelo;

// Below an hour both read mm:ss; from an hour on, the group text leaves its hours unpadded
// (1:00:00) while the song text pads them (01:00:00).
TEST(StatusLineText, TimesOfGroupsAndSongs) {
  struct Case {
    std::int64_t seconds;
    const char* group;
    const char* song;
  } cases[] = {
      {0, "00:00", "00:00"},        {59, "00:59", "00:59"},           {61, "01:01", "01:01"},
      {3599, "59:59", "59:59"},     {3600, "1:00:00", "01:00:00"},    {36061, "10:01:01", "10:01:01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupTimeText(c.seconds), c.group) << c.seconds;
    EXPECT_EQ(SongTimeText(c.seconds), c.song) << c.seconds;
  }
}

// The texts come from the language file; one whose placeholders do not fit
// the values is shown as it stands, never handed to printf.
TEST(StatusLineText, FilledFromTheLanguageFileAndSafeAgainstItsMistakes) {
  kltest::TempMachine machine;
  struct Case {
    const char* text61226;
    const char* text61227;
    const char* player;
    const char* group;
  } cases[] = {
      {"Total: %.2f MB    Free: %.2f MB", "%d songs    Time: %s    Size: %.2f MB",
       "Total: 1024.00 MB    Free: 512.50 MB", "31 songs    Time: 1:02:03    Size: 100.25 MB"},
      {"%s %s", "%s songs %d", "%s %s", "%s songs %d"},
      {"", "", "", ""},
      {"%n%n", "%999999999d", "%n%n", "%999999999d"},
  };
  // The first case works the numbers: 1024 << 20 bytes is 1024.00 MB, 512 MB plus 1 << 19 is
  // 512.50, 3 723 000 ms is 1:02:03 and 100 MB plus 1 << 18 is 100.25. Texts whose placeholders do
  // not match, and the empty text, come back unchanged.
  for (const Case& c : cases) {
    machine.writeFile("C:\\lang.ini", std::string("[STR]\r\n61226=") + c.text61226 + "\r\n61227=" + c.text61227 +
                                          "\r\n");
    LanguageTexts texts;
    texts.loadFile("C:\\lang.ini");
    EXPECT_EQ(PlayerBranchStatusLine(texts, 1024ull << 20, (512ull << 20) + (1ull << 19)), c.player);
    GroupStatistics statistics{31, 3723'000, (100ll << 20) + (1ll << 18)};
    EXPECT_EQ(GroupStatusLine(texts, statistics), c.group);
  }
}

}  // namespace
