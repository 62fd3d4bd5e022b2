/*
 * Checks the pure text composition of the song display: SongLine for the file name and rates,
 * TimeLine for the labelled time in each mode, and ComposeSongDisplay for which lines appear with
 * no song, while playing and while stopped. Records are built by a local helper, and the time
 * labels come from a small language file written to a TempMachine and loaded into LanguageTexts.
 */
#include "music/ui/song_display_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/temp_machine.h"

namespace {

using namespace virelo;

// The strncpy calls stop one short of each buffer so the zero-filled record keeps its terminator;
// nameOffset is the index just past the last backslash, 9 for C:\Music\Harbour.mp3, or 0 when
// there is none, as for a CD track.
SongRecord song(const char* path, int bitRate, int sampleRate, int durationMs, const char* album = "",
                const char* artist = "") {
  SongRecord r{};
  std::strncpy(r.path, path, sizeof r.path - 1);
  const char* slash = std::strrchr(path, '\\');
  r.nameOffset = static_cast<std::uint8_t>(slash ? slash - path + 1 : 0);
  r.bitRate = bitRate;
  r.sampleRate = sampleRate;
  r.durationMs = durationMs;
  std::strncpy(r.album, album, sizeof r.album - 1);
  std::strncpy(r.artist, artist, sizeof r.artist - 1);
  return r;
}

// Writes a [STR] section that maps the three time ids to English labels, so TimeLine's output can
// be compared as plain text.
LanguageTexts englishTimeLabels(kltest::TempMachine& machine) {
  machine.writeFile("C:\\lang.ini", "[STR]\r\n61228=Elapsed\r\n61229=Remaining\r\n61230=Total\r\n");
  LanguageTexts texts;
  texts.loadFile("C:\\lang.ini");
  return texts;
}

TEST(SongDisplayText, NoSongShowsTheLogoAlone) {
  LanguageTexts texts;
  SongDisplayLines lines = ComposeSongDisplay(SongDisplayInput{}, texts);
  EXPECT_TRUE(lines.logo);
  EXPECT_EQ(lines.songLine, "");
  EXPECT_FALSE(lines.seekBar);
}

// The rates read 128000 / 1000 = 128 KBps and 44100 Hz as 44 KHz; a zero rate on either side drops
// both.
TEST(SongDisplayText, TheSongLineHasTheRatesOnlyInTheLibraryWindowAndWhenTheRecordHasBoth) {
  struct Case {
    SongRecord record;
    bool library;
    const char* line;
  } cases[] = {
      {song("C:\\Music\\Harbour.mp3", 128000, 44100, 1000), true, "Harbour.mp3 ( 128 KBps 44 KHz )"},
      {song("C:\\Music\\Harbour.mp3", 128000, 44100, 1000), false, "Harbour.mp3"},
      // WMA: the record keeps no rates.
      {song("C:\\Music\\Voices.wma", 0, 0, 1000), true, "Voices.wma"},
      {song("C:\\Music\\Odd.mp3", 128000, 0, 1000), true, "Odd.mp3"},
      // A CD track keeps its title as the whole path.
      {song("Track 01", 0, 0, 1000), true, "Track 01"},
  };
  for (const Case& c : cases) EXPECT_EQ(SongLine(c.record, c.library), c.line) << c.line;
}

// Seconds round half up, so 65 499 ms is 1:05 and 65 500 ms is 1:06. Minutes are padded to two
// places with a blank, and hours appear only from an hour on, so 3 725 000 ms is 1:02:05.
// Remaining is 200 000 - 65 000 = 135 000 ms, 2:15.
TEST(SongDisplayText, TimeLinesInEachModeRoundToTheSecond) {
  kltest::TempMachine machine;
  LanguageTexts texts = englishTimeLabels(machine);
  struct Case {
    int mode;
    std::int64_t positionMs;
    std::int32_t durationMs;
    const char* line;
  } cases[] = {
      {kTimeElapsed, 0, 200'000, "Elapsed  0:00"},
      {kTimeElapsed, 65'499, 200'000, "Elapsed  1:05"},
      {kTimeElapsed, 65'500, 200'000, "Elapsed  1:06"},
      {kTimeRemaining, 65'000, 200'000, "Remaining  2:15"},
      {kTimeTotal, 65'000, 200'000, "Total  3:20"},
      {kTimeTotal, 0, 3'725'000, "Total  1:02:05"},
      {kTimeElapsed, 605'000, 3'725'000, "Elapsed 10:05"},
      // A position past the end leaves nothing remaining rather than a negative time.
      {kTimeRemaining, 201'000, 200'000, "Remaining  0:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeLine(texts, c.mode, c.positionMs, c.durationMs), c.line) << c.mode << " " << c.positionMs;
}

TEST(SongDisplayText, WhilePlayingTheSecondLineFollowsTheLyricRule) {
  kltest::TempMachine machine;
  LanguageTexts texts = englishTimeLabels(machine);
  SongRecord record = song("C:\\Music\\Harbour.mp3", 128000, 44100, 200'000, "Roads", "Anna");
  SongDisplayInput input;
  input.song = &record;
  input.playing = true;
  input.positionMs = 65'000;
  input.timeMode = kTimeTotal;

  input.row = {SongRowKind::LyricLine, "Morning light upon the harbour"};
  SongDisplayLines lines = ComposeSongDisplay(input, texts);
  EXPECT_EQ(lines.secondLine, "Morning light upon the harbour");
  EXPECT_TRUE(lines.lyricLine);
  EXPECT_TRUE(lines.seekBar);
  EXPECT_EQ(lines.albumLine, "") << "album and artist show only while stopped";

  // Lyrics loaded, no line here: the elapsed time whatever the mode.
  input.row = {SongRowKind::ElapsedTime, ""};
  // The ElapsedTime row overrides the chosen Total mode, so 65 000 ms reads 1:05.
  EXPECT_EQ(ComposeSongDisplay(input, texts).secondLine, "Elapsed  1:05");
  // No lyrics: the mode the user chose.
  input.row = {SongRowKind::TimeDisplay, ""};
  lines = ComposeSongDisplay(input, texts);
  EXPECT_EQ(lines.secondLine, "Total  3:20");
  EXPECT_FALSE(lines.lyricLine);
}

// A default input leaves playing false, so this is the stopped case; a record with an empty album
// and artist gives an empty album line.
TEST(SongDisplayText, StoppedShowsTheLastPositionWithAlbumAndArtist) {
  kltest::TempMachine machine;
  LanguageTexts texts = englishTimeLabels(machine);
  SongRecord record = song("C:\\Music\\Harbour.mp3", 128000, 44100, 200'000, "Roads", "Anna");
  SongDisplayInput input;
  input.song = &record;
  input.positionMs = 30'000;
  SongDisplayLines lines = ComposeSongDisplay(input, texts);
  EXPECT_FALSE(lines.logo);
  EXPECT_EQ(lines.secondLine, "Elapsed  0:30");
  EXPECT_EQ(lines.albumLine, "Album:Roads; Artist:Anna");
  EXPECT_FALSE(lines.seekBar);
  SongRecord bare = song("C:\\Music\\Bare.mp3", 0, 0, 1000);
  input.song = &bare;
  EXPECT_EQ(ComposeSongDisplay(input, texts).albumLine, "");
}

}  // namespace
