/*
 * Checks how lyric editing starts an external program through the shell. The program runs on the
 * lyric file beside a song when one exists, or otherwise on the song itself. Songs stored under a
 * player's number and CD tracks start nothing.
 */
#include "music/playback/edit_lyrics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/temp_machine.h"
#include "platform/win/system.h"

namespace {

// Builds a zeroed record whose path is copied with strcpy, so the path must fit the record's path
// array.
virelo::SongRecord songAt(const char* path, std::int32_t fileNumber = 0) {
  virelo::SongRecord record{};
  std::strcpy(record.path, path);
  record.fileNumber = fileNumber;
  return record;
}

TEST(EditLyrics, StartsVersopadOnTheLyricFileOrForTheSong) {
  kltest::TempMachine machine;
  const std::string folder = "C:\\Program Files\\Virelo\\";
  std::size_t before = win::RecordedShellCalls().size();
  virelo::editLyrics(songAt("C:\\Music\\my song.mp3"), folder);
  machine.writeFile("C:\\Music\\with lyrics.LRC", "[00:01]la\r\n");
  virelo::editLyrics(songAt("C:\\Music\\with lyrics.mp3"), folder);
  // Songs stored under a player's number, and CD tracks, are not edited.
  virelo::editLyrics(songAt("E:\\SYSTEM\\MP3\\song.mp3", 3), folder);
  virelo::editLyrics(songAt("Track 01", -1), folder);

  std::vector<win::ShellCall> calls = win::RecordedShellCalls();
  // Four calls make only two shell calls: one for the song without a lyric file, given after
  // "/Virelo", and one for the existing .LRC file, given in quotes.
  ASSERT_EQ(calls.size(), before + 2);
  EXPECT_EQ(calls[before].operation, "open");
  EXPECT_EQ(calls[before].file, folder + "Versopad.exe");
  EXPECT_EQ(calls[before].parameters, "/Virelo C:\\Music\\my song.mp3");
  EXPECT_EQ(calls[before].showCmd, win::SW_SHOWNORMAL);
  EXPECT_EQ(calls[before + 1].parameters, "\"C:\\Music\\with lyrics.LRC\"");
}

}  // namespace
