/*
 * Checks lyric files from time-tag parsing to the line shown at a song position. It covers the
 * offset tag, line endings, double-byte code pages, UTF-8 input, the line length limit and the
 * cost of text with no closing bracket. It also checks loading from the file beside a song and the
 * display row chosen for a position, including the scroll of a line wider than its row.
 */
#include "music/playback/lyric_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/playback/lyric_display.h"
#include "music/playback/lyric_text.h"
#include "platform/testing/temp_machine.h"

namespace {

using virelo::LyricEngine;

// The lines shown at positions, each asked as the panel asks: after a
// first redraw at the song's start, which reads the offset.
std::vector<std::string> linesAt(const std::string& file, const std::vector<std::int64_t>& positions,
                                 unsigned codePage = 1252) {
  LyricEngine lyrics(codePage);
  lyrics.loadLyricBytes(file);
  // The first lookup reads the offset tag, which affects only the lookups after it, so each later
  // position is looked up with the offset applied.
  lyrics.lyricLineAt(0);
  std::vector<std::string> out;
  for (std::int64_t p : positions) out.push_back(lyrics.lyricLineAt(p));
  return out;
}

TEST(TimeTagValue, ReadsEveryFormOfTimeTag) {
  struct Case {
    const char* content;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"00:12.5", 12500},   {"00:12.50", 12500}, {"00:12.505", 12505}, {"1:02", 62000},
      {"00:12.5059", 12505}, {"0:75", 75000},    {"010:00", 600000},   {"00:12.", 12000},
      {"00:12x", {}},       {"00:12.5x", {}},    {":12", {}},          {"00:", {}},
      {"00:1 2", {}},       {"ti:Title", {}},
      // Digits beyond any song stop growing, never wrap.
      {"99999999999999999999999:99999999999999999999", 1'000'000'000'000LL * 60000 + 1'000'000'000'000LL * 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(virelo::TimeTagValue(c.content), c.ms) << c.content;
}

TEST(TimeTagEnd, RecognisesTagsByTheColonAfterTheirDigits) {
  struct Case {
    const char* text;
    std::optional<std::size_t> end;
  } cases[] = {
      {"[00:10]x", 6}, {"[12:ab]", 6}, {"[:30]", 4}, {"[ti:x]", {}}, {"[1234]", {}},
      {"[]", {}},      {"[00:10", {}}, {"x[0:1]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(virelo::TimeTagEnd(c.text, 0, 1252), c.end) << c.text;
}

TEST(LyricEngine, ShowsTheLineOfTheLatestTagNotAfterThePosition) {
  std::string file =
      "[ti:Title]\r\n[ar:Artist]\r\n[00:01.00]first\r\n[00:10.00][00:40.00]Chorus\r\n[00:20.00]verse\r\n";
  // Nothing shows before the first timed tag at 1000 ms. The line with two tags returns at 40000
  // ms, after the 20000 ms line.
  EXPECT_EQ(linesAt(file, {0, 999, 1000, 9999, 10000, 19999, 20000, 39999, 40000, 100000}),
            (std::vector<std::string>{"", "", "first", "first", "Chorus", "Chorus", "verse", "verse", "Chorus",
                                      "Chorus"}));
}

TEST(LyricEngine, SplitsTagsThatFollowTextAndKeepsRunsOfTagsTogether) {
  EXPECT_EQ(linesAt("[00:05.00]one[00:07.00]two", {5000, 6999, 7000}),
            (std::vector<std::string>{"one", "one", "two"}));
  LyricEngine lyrics(1252);
  lyrics.loadLyricBytes("[00:05.00]one[00:07.00]two\n[00:10][00:20]run");
  EXPECT_EQ(lyrics.text(), "[00:05.00]one\r\n[00:07.00]two\r\n[00:10][00:20]run");
  // A tag that does not parse runs to the next "]", over a tag inside it;
  // the run goes on with the tag after that "]".
  EXPECT_EQ(linesAt("[00:01][00:0x\n[00:02][00:03]three", {1000, 2000}),
            (std::vector<std::string>{"three", "three"}));
}

TEST(LyricEngine, LineFeedsAloneWorkAsCarriageReturnLineFeed) {
  std::string crlf = "[00:01]a\r\n[00:02]b\r\n\r\n[00:03]c\r\n";
  std::string lf = "[00:01]a\n[00:02]b\n\n[00:03]c\n";
  std::vector<std::int64_t> positions{500, 1000, 2500, 3000, 9000};
  LyricEngine fromLf(1252), fromCrlf(1252);
  fromLf.loadLyricBytes(lf);
  fromCrlf.loadLyricBytes(crlf);
  EXPECT_EQ(fromLf.text(), fromCrlf.text());
  EXPECT_EQ(linesAt(lf, positions), (std::vector<std::string>{"", "a", "b", "c", "c"}));
}

TEST(LyricEngine, TheOffsetTagShiftsEveryLine) {
  std::string lines = "[00:10.00]ten\r\n[00:20.00]twenty\r\n";
  struct Case {
    const char* tag;
    std::vector<std::string> at9500_10000_10499;
  } cases[] = {
      {"", {"", "ten", "ten"}},
      {"[offset:+500]", {"ten", "ten", "ten"}},
      {"[offset:500]", {"ten", "ten", "ten"}},
      {"[OFFSET: +500]", {"ten", "ten", "ten"}},
      {"[offset:-500]", {"", "", ""}},
      {"[offset:+50x]", {"", "ten", "ten"}},
      {"[offset :+500]", {"", "ten", "ten"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linesAt(c.tag + std::string("\r\n") + lines, {9500, 10000, 10499}), c.at9500_10000_10499) << c.tag;
  EXPECT_EQ(linesAt("[offset:-500]\r\n" + lines, {10500}), (std::vector<std::string>{"ten"}));
  // A negative offset never takes the position below 0.
  EXPECT_EQ(linesAt("[offset:-5000]\r\n[00:00]start\r\n", {1000, 5000}), (std::vector<std::string>{"start", "start"}));
  EXPECT_EQ(linesAt("[offset:-99999999999999999999999]\r\n[00:00]start\r\n", {1000}),
            (std::vector<std::string>{"start"}));
}

TEST(LyricEngine, TheOffsetReadByALookupActsFromTheNextOne) {
  LyricEngine lyrics(1252);
  lyrics.loadLyricBytes("[offset:+500]\r\n[00:10.00]ten\r\n");
  EXPECT_EQ(lyrics.lyricLineAt(9500), "");
  // The first lookup at 9500 ms runs before the offset is known; the second uses the +500 offset.
  EXPECT_EQ(lyrics.lyricLineAt(9500), "ten");
}

TEST(LyricEngine, AmongEqualTimesTheLaterLineWins) {
  EXPECT_EQ(linesAt("[00:10]a\r\n[00:10]b\r\n", {10000}), (std::vector<std::string>{"b"}));
}

TEST(LyricEngine, TagsThatDoNotParseAreIgnoredAndLinesBeforeTheFirstTagNeverShow) {
  // The tag of about 10^20 minutes lies beyond any position, so its line never appears, even at an
  // hour.
  EXPECT_EQ(linesAt("intro text\r\n[00:1x]bad\r\n[00:02]good\r\n[99999999999999999999:00]never\r\n", {0, 1500, 2000,
                                                                                                     3600000}),
            (std::vector<std::string>{"", "", "good", "good"}));
}

TEST(LyricEngine, TheCurrentLineTimeIsTheTagOfTheLineShown) {
  LyricEngine lyrics(1252);
  EXPECT_EQ(lyrics.currentLineTime(), 0);
  lyrics.loadLyricBytes("[00:01.25]a\r\n[00:03]b\r\n");
  lyrics.lyricLineAt(2000);
  EXPECT_EQ(lyrics.currentLineTime(), 1250);
  lyrics.lyricLineAt(3000);
  EXPECT_EQ(lyrics.currentLineTime(), 3000);
  // Dropping lyrics resets the time to 0 and empties every line.
  lyrics.dropLyrics();
  EXPECT_EQ(lyrics.currentLineTime(), 0);
  EXPECT_EQ(lyrics.lyricLineAt(3000), "");
}

TEST(LyricEngine, KeepsDoubleByteCharactersWhole) {
  // In code page 936 the second byte of a character may be "[", "]" or a
  // letter: none of them is taken for a bracket.
  const std::string open = "\xB0\x5B", close = "\xB0\x5D";
  std::string file = "[00:01.00]" + open + "00:02]" + close + "\n[00:03.00]\xC4\xE3\xBA\xC3";
  std::vector<std::string> lines = linesAt(file, {1000, 2500, 3000}, 936);
  // Each bracket-like byte appears inside the expected line text, so the "00:02]" between them
  // never becomes a tag.
  EXPECT_EQ(lines, (std::vector<std::string>{open + "00:02]" + close, open + "00:02]" + close, "\xC4\xE3\xBA\xC3"}));
  // A lead byte at the very end is kept as it is.
  LyricEngine lyrics(936);
  lyrics.loadLyricBytes("[00:01]x\xB0");
  EXPECT_EQ(lyrics.lyricLineAt(1000), "x\xB0");
}

TEST(LyricEngine, ALineIsCutAt254BytesNeverInsideACharacter) {
  std::string longLine(253, 'a');
  longLine += "\xC4\xE3\xBA\xC3";
  std::vector<std::string> lines = linesAt("[00:00]" + longLine, {0}, 936);
  // The 253 single bytes plus the next two-byte character would exceed 254, so the cut falls
  // before that character.
  EXPECT_EQ(lines[0], std::string(253, 'a'));
  EXPECT_EQ(linesAt("[00:00]" + std::string(300, 'b'), {0})[0].size(), virelo::kLyricLineLimit);
}

TEST(LyricEngine, AUtf8FileIsBroughtIntoTheCodePage) {
  EXPECT_EQ(linesAt("\xEF\xBB\xBF[00:01]\xE4\xBD\xA0\xE5\xA5\xBD", {1000}, 936),
            (std::vector<std::string>{"\xC4\xE3\xBA\xC3"}));
}

TEST(LyricEngine, ManyBracketsWithoutAnEndCostOnePass) {
  // Half a megabyte of "[0:" with no "]": each bracket must not look for
  // its end again.
  std::string file;
  // 170000 copies of the three bytes make 510000 bytes with no closing bracket, and no line gets
  // indexed.
  for (int i = 0; i < 170000; ++i) file += "[0:";
  LyricEngine lyrics(936);
  lyrics.loadLyricBytes(file);
  EXPECT_EQ(lyrics.lyricLineAt(1000), "");
  EXPECT_TRUE(lyrics.index().lines().empty());
}

TEST(LyricEngine, LoadsTheLyricFileBesideTheSong) {
  kltest::TempMachine machine;
  LyricEngine lyrics(1252);
  // With no lyric file, or an empty one, the result is 0. A file over kLyricFileLimit also gives 0
  // and leaves nothing loaded, even after an earlier successful load.
  EXPECT_EQ(lyrics.loadLyrics("C:\\Music\\song.mp3"), 0);
  EXPECT_FALSE(lyrics.lyricsLoaded());
  machine.writeFile("C:\\Music\\song.LRC", "");
  EXPECT_EQ(lyrics.loadLyrics("C:\\Music\\song.mp3"), 0);
  machine.writeFile("C:\\Music\\song.lrc", "[00:01]la\r\n");
  EXPECT_EQ(lyrics.loadLyrics("C:\\Music\\song.mp3"), 1);
  EXPECT_EQ(lyrics.lyricLineAt(1000), "la");
  machine.writeFile("C:\\Music\\big.LRC", std::string(virelo::kLyricFileLimit + 1, 'x'));
  EXPECT_EQ(lyrics.loadLyrics("C:\\Music\\big.mp3"), 0);
  EXPECT_FALSE(lyrics.lyricsLoaded());
}

TEST(LyricDisplay, TheRowShowsTheLineElseTheTime) {
  LyricEngine lyrics(1252);
  // Without lyrics the row shows the time. With lyrics, it shows the elapsed time until the first
  // tagged line begins.
  EXPECT_EQ(virelo::songRowAt(lyrics, 5000).kind, virelo::SongRowKind::TimeDisplay);
  lyrics.loadLyricBytes("[00:05]five\r\n");
  EXPECT_EQ(virelo::songRowAt(lyrics, 4000).kind, virelo::SongRowKind::ElapsedTime);
  virelo::SongRow row = virelo::songRowAt(lyrics, 5000);
  EXPECT_EQ(row.kind, virelo::SongRowKind::LyricLine);
  EXPECT_EQ(row.line, "five");
}

TEST(LyricDisplay, ALongLineStandsStillThenScrollsUntilItsEndShows) {
  struct Case {
    std::int64_t sinceLine;
    int lineWidth, rowWidth, offset;
  } cases[] = {
      {5000, 100, 200, 0},  {0, 300, 200, 0},    {960, 300, 200, 0},   {1020, 300, 200, 1},
      {1560, 300, 200, 10}, {60000, 300, 200, 100}, {-5000, 300, 200, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(virelo::lyricScrollOffset(20000 + c.sinceLine, 20000, c.lineWidth, c.rowWidth), c.offset)
        << c.sinceLine;
}

}  // namespace
