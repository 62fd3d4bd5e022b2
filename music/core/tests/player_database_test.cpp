// PLAYERINFO as the music manager reads and grows it and as the disk
// checker edits it: keyword lines, numbers, line ends, comments, broken
// records, overlong lines, the appended record's bytes and the removal of
// a record with the comment lines that follow it.
#include "music/core/player_database.h"

#include <gtest/gtest.h>

#include <string>

#include "music/core/tests/music_collection_test_support.h"

namespace {

using collectiontest::kProgramFolder;
using virelo::PlayerDevice;

const std::string kPlayerInfo = kProgramFolder + "DATA\\PLAYERINFO";

class PlayerDatabaseTest : public ::testing::Test {
 protected:
  void write(const std::string& bytes) { machine_.writeFile(kPlayerInfo, bytes); }
  std::string read() const { return machine_.readFile(kPlayerInfo); }
  // The music manager's lookup; the name is "" when not found.
  bool lookUp(std::uint32_t vid, std::uint32_t pid, PlayerDevice& player) {
    return virelo::LookUpPlayer(vid, pid, player);
  }

  collectiontest::PlayerMachine machine_;
};

TEST(PlayerInfoNumbers, ReadHexAfter0xAndDecimalOtherwise) {
  struct Case {
    const char* line;
    std::optional<std::uint32_t> number;
  } cases[] = {
      {"VID=0x4e58", 0x4E58},      {"VID = 0X4E58", 0x4E58},     {"VID\t=\t20056", 20056},
      {"VID=0x4e58zz", 0x4E58},    {"VID=12ab", 12},             {"VID=", std::nullopt},
      {"VID 0x4e58", std::nullopt}, {"VID=0x", std::nullopt},    {"vid=0x4e58", std::nullopt},
      {"VIDX=1", std::nullopt},    {"VID=0x1ffffffff", std::nullopt}, {"VID=99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(virelo::keywordNumber(c.line, "VID"), c.number) << c.line;
}

TEST(PlayerInfoLines, DiskWordsAndQuotedNames) {
  EXPECT_EQ(virelo::diskKindOf("DISK=HARDDISK"), 1u);
  EXPECT_EQ(virelo::diskKindOf("DISK = FLASH"), 2u);
  EXPECT_EQ(virelo::diskKindOf("DISK=flash"), 0u);
  EXPECT_EQ(virelo::diskKindOf("DISK=TAPE"), 0u);
  EXPECT_EQ(virelo::quotedName("NAME=\"KL570 Player\""), "KL570 Player");
  EXPECT_EQ(virelo::quotedName("NAME = \"open end"), "open end");
  EXPECT_EQ(virelo::quotedName("NAME=\"\""), "");
  EXPECT_EQ(virelo::quotedName("NAME=KL570"), std::nullopt);
  EXPECT_EQ(virelo::quotedName("NAME\"x\""), std::nullopt);
}

TEST(PlayerInfoLines, CrLfAndCrCrLfEndAlikeAndOverlongLinesAreCut) {
  std::string longLine = "#" + std::string(300, 'x') + "VID=0x1";
  auto lines = virelo::splitPlayerInfoLines("VID=1\r\r\nPID=2\r\nDISK=FLASH\n" + longLine + "\r\nNAME=\"a\"");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "VID=1");
  EXPECT_EQ(lines[1], "PID=2");
  EXPECT_EQ(lines[2], "DISK=FLASH");
  EXPECT_EQ(lines[3], longLine.substr(0, virelo::kPlayerInfoLineMax));
  EXPECT_EQ(lines[4], "NAME=\"a\"");
}

TEST_F(PlayerDatabaseTest, FindsARecordWhateverItsLineEndsAndSpellingOfNumbers) {
  for (const char* end : {"\r\n", "\r\r\n", "\n"}) {
    std::string e = end;
    write("# players" + e + "VID = 0X4E58" + e + "PID=1392" + e + "DISK=HARDDISK" + e + "NAME=\"KL570\"" + e + e);
    PlayerDevice p;
    ASSERT_TRUE(lookUp(0x4E58, 0x0570, p)) << "line end " << e.size();
    EXPECT_EQ(p.diskKind, 1u);
    EXPECT_STREQ(p.name, "KL570");
  }
}

TEST_F(PlayerDatabaseTest, LowerCaseKeywordsCommentsAndOtherIdsNeverMatch) {
  write("vid=0x4e58\r\npid=0x0570\r\nDISK=FLASH\r\nNAME=\"lower\"\r\n\r\n"
        "#VID=0x4e58\r\nPID=0x0570\r\nDISK=FLASH\r\nNAME=\"comment\"\r\n\r\n"
        "VID=0x4e58\r\nPID=0x0571\r\nDISK=FLASH\r\nNAME=\"other product\"\r\n\r\n");
  PlayerDevice p;
  EXPECT_FALSE(lookUp(0x4E58, 0x0570, p));
  EXPECT_TRUE(lookUp(0x4E58, 0x0571, p));
  EXPECT_STREQ(p.name, "other product");
}

// A VID line whose PID line is another product's goes on with the line
// after that PID line; a broken DISK or NAME line after a matching pair
// ends the search, even when a good record follows.
TEST_F(PlayerDatabaseTest, BrokenRecordsEndTheSearchOnlyAfterAMatchingPair) {
  struct Case {
    const char* text;
    bool found;
    const char* name;
  } cases[] = {
      {"VID=1\r\nPID=9\r\nVID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"second\"\r\n", true, "second"},
      {"VID=1\r\nPID=2\r\nKIND=FLASH\r\nNAME=\"a\"\r\n\r\nVID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"b\"\r\n", false, ""},
      {"VID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=b\r\n\r\nVID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"c\"\r\n", false, ""},
      {"VID=1\r\nPID=2\r\nDISK=FLASH\r\n", false, ""},
      {"VID=1\r\nPID=2\r\n", false, ""},
      {"VID=1\r\n", false, ""},
      {"VID=1\r\nPID=2\r\nDISK=CDROM\r\nNAME=\"odd\"\r\n", true, "odd"},
      {"\r\n\r\n#\r\nVID=7\r\nPID=8\r\nDISK=FLASH\r\nNAME=\"x\"\r\nVID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"y\"", true,
       "y"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    write(c.text);
    PlayerDevice p;
    EXPECT_EQ(lookUp(1, 2, p), c.found) << c.text;
    EXPECT_STREQ(p.name, c.name) << c.text;
  }
}

// The end of an overlong line is dropped, not read as a line of its own:
// a comment cannot smuggle in a record, and a long name is cut to fit.
TEST_F(PlayerDatabaseTest, OverlongLinesAreCutNotSplit) {
  std::string comment = "#" + std::string(258, 'x');
  write(comment + "VID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"smuggled\"\r\n\r\n" + "VID=1\r\nPID=3\r\nDISK=FLASH\r\nNAME=\"" +
        std::string(400, 'n') + "\"\r\n");
  PlayerDevice p;
  EXPECT_FALSE(lookUp(1, 2, p));
  ASSERT_TRUE(lookUp(1, 3, p));
  EXPECT_EQ(std::string(p.name), std::string(virelo::kPlayerInfoLineMax - 6, 'n'));
}

TEST_F(PlayerDatabaseTest, AMissingFileHoldsNoPlayer) {
  PlayerDevice p;
  EXPECT_FALSE(lookUp(1, 2, p));
  EXPECT_FALSE(virelo::PlayerInfoHasPlayer(kPlayerInfo, 1, 2));
  EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 1, 2), virelo::PlayerRemoval::NotFound);
}

// Text mode turns each CR LF of the format into CR CR LF; both readers
// find the record at once.
TEST_F(PlayerDatabaseTest, AnAppendedRecordEndsItsLinesInCrCrLfAndIsFoundAtOnce) {
  write("# known players\r\n");
  ASSERT_TRUE(virelo::AppendPlayerRecord(kPlayerInfo, 0x4E58, 0x570, "HARDDISK", "KL570 \"Pro\"\r\nVID=1"));
  EXPECT_EQ(read(),
            "# known players\r\n"
            "VID=0x4e58\r\r\nPID=0x0570\r\r\nDISK=HARDDISK\r\r\nNAME=\"KL570  Pro   VID=1\"\r\r\n\r\r\n");
  PlayerDevice p;
  ASSERT_TRUE(lookUp(0x4E58, 0x570, p));
  EXPECT_EQ(p.diskKind, 1u);
  EXPECT_STREQ(p.name, "KL570  Pro   VID=1");
  EXPECT_TRUE(virelo::PlayerInfoHasPlayer(kPlayerInfo, 0x4E58, 0x570));
  EXPECT_FALSE(virelo::PlayerInfoHasPlayer(kPlayerInfo, 1, 0));
}

// A file whose last line has no line end: the record still starts on a
// line of its own, and the line before it keeps its text.
TEST_F(PlayerDatabaseTest, AnAppendedRecordStartsOnItsOwnLine) {
  write("VID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"last\"");
  ASSERT_TRUE(virelo::AppendPlayerRecord(kPlayerInfo, 3, 4, "FLASH", "next"));
  EXPECT_EQ(read(), "VID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"last\"\r\r\n"
                    "VID=0x0003\r\r\nPID=0x0004\r\r\nDISK=FLASH\r\r\nNAME=\"next\"\r\r\n\r\r\n");
  PlayerDevice p;
  ASSERT_TRUE(lookUp(1, 2, p));
  EXPECT_STREQ(p.name, "last");
  ASSERT_TRUE(lookUp(3, 4, p));
  EXPECT_STREQ(p.name, "next");
}

// Far beyond any real database: taken as unreadable, so a removal never
// rewrites it from the part that was read.
TEST_F(PlayerDatabaseTest, AnOversizedFileIsLeftAlone) {
  const std::string record = "VID=1\r\nPID=2\r\nDISK=FLASH\r\nNAME=\"a\"\r\n\r\n";
  const std::string text = record + std::string(17u << 20, '#');
  write(text);
  PlayerDevice p;
  EXPECT_FALSE(lookUp(1, 2, p));
  EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 1, 2), virelo::PlayerRemoval::NotFound);
  EXPECT_EQ(read().size(), text.size());
}

TEST_F(PlayerDatabaseTest, AppendingToAFolderThatIsMissingWritesNothing) {
  EXPECT_FALSE(virelo::AppendPlayerRecord(kProgramFolder + "NOWHERE\\PLAYERINFO", 1, 2, "FLASH", "x"));
  EXPECT_FALSE(machine_.exists(kProgramFolder + "NOWHERE\\PLAYERINFO"));
}

// Everything from the record's VID line to the next VID line goes: its own
// lines, empty lines and the comments after it. The rest stays byte for byte.
TEST_F(PlayerDatabaseTest, RemovingARecordTakesTheCommentsThatFollowItAndNothingElse) {
  const std::string head = "# head\r\nVID=0x0001\r\nPID=0x0002\r\nDISK=FLASH\r\nNAME=\"one\"\r\n\r\n";
  const std::string learnt =
      "VID=0x4e58\r\r\nPID=0x0570\r\r\nDISK=HARDDISK\r\r\nNAME=\"KL570\"\r\r\n\r\r\n# about the next one\r\n\r\n";
  const std::string tail = "VID=0x4e58\nPID=0x0571\nDISK=FLASH\nNAME=\"other\"\n";
  write(head + learnt + tail);
  EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 0x4E58, 0x0572), virelo::PlayerRemoval::NotFound);
  EXPECT_EQ(read(), head + learnt + tail);
  EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 0x4E58, 0x0570), virelo::PlayerRemoval::Removed);
  EXPECT_EQ(read(), head + tail);
  EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 0x4E58, 0x0571), virelo::PlayerRemoval::Removed);
  EXPECT_EQ(read(), head);
  PlayerDevice p;
  EXPECT_TRUE(lookUp(1, 2, p));
  EXPECT_FALSE(machine_.exists(kPlayerInfo + ".new"));
}

}  // namespace
