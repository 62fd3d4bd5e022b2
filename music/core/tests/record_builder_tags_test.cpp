// Tags as other programs write them (ffmpeg, mutagen; ID3v2.3 in Latin-1
// and UTF-16, ID3v2.4 in UTF-8, ID3v1), read into the record on machines
// of several code pages and checked field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "music/core/record_builder.h"
#include "music/core/tests/record_builder_files.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/codepage.h"

namespace {

using recordtest::Frame;
using recordtest::Id3v1Tag;
using recordtest::Id3v2Size;
using recordtest::LameMp3;
using recordtest::MutagenTag;
using recordtest::Tag;
using recordtest::TaggedByFfmpeg;
using recordtest::TaggedByMutagen;
using virelo::BuildSongRecord;
using virelo::SongRecord;

const char* const kPlainCbr = "-b 128 --cbr -t";

// The same texts in the code page of each machine they are read on.
const char* const kBjork1252 = "Bj\xF6rk";
const char* const kChineseSong936 = "\xD6\xD0\xCE\xC4\xB8\xE8";  // 中文歌
const char* const kFaye936 = "\xCD\xF5\xB7\xC6";                // 王菲
const char* const kSky936 = "\xCC\xEC\xBF\xD5";                 // 天空

sim::MachineSpec MachineOfCodePage(win::UINT codePage) {
  sim::MachineSpec spec;
  spec.settings.codePage = codePage;
  win::LANGID language = codePage == 936 ? 0x0804 : codePage == 1251 ? 0x0419 : 0x0409;
  spec.settings.systemLangId = spec.settings.userLangId = language;
  return spec;
}

// The record of a file on a fresh machine of the code page.
std::optional<SongRecord> RecordOn(win::UINT codePage, const std::string& bytes) {
  kltest::TempMachine machine(MachineOfCodePage(codePage));
  machine.writeFile("C:\\Music\\tagged.mp3", bytes);
  SongRecord record;
  if (!BuildSongRecord("C:\\Music\\tagged.mp3", record)) return std::nullopt;
  return record;
}

struct Expected {
  const char* title;
  const char* artist;
  const char* album;
  std::int32_t genre;
};

void ExpectFields(const std::optional<SongRecord>& record, const Expected& expected) {
  ASSERT_TRUE(record.has_value());
  EXPECT_STREQ(record->title, expected.title);
  EXPECT_STREQ(record->artist, expected.artist);
  EXPECT_STREQ(record->album, expected.album);
  EXPECT_EQ(+record->genre, expected.genre);
}

TEST(RecordBuilderTags, ReadsWhatFfmpegWritesInVersions23And24) {
  struct Case {
    int version;
    win::UINT codePage;
    const char* title;
    const char* artist;
    const char* album;
    Expected expected;
  };
  const Case cases[] = {
      // ffmpeg writes version 2.3 text in UTF-16 unless it is ASCII, and 2.4 text in UTF-8.
      {3, 1252, "Björk Title", "Björk", "Debut", {"Bj\xF6rk Title", kBjork1252, "Debut", -1}},
      {4, 1252, "Björk Title", "Björk", "Debut", {"Bj\xF6rk Title", kBjork1252, "Debut", -1}},
      {3, 936, "中文歌", "王菲", "天空", {kChineseSong936, kFaye936, kSky936, -1}},
      {4, 936, "中文歌", "王菲", "天空", {kChineseSong936, kFaye936, kSky936, -1}},
      // What the code page cannot hold becomes '?', as Windows converts.
      {4, 936, "Björk", "Björk", "天空", {"Bj?rk", "Bj?rk", kSky936, -1}},
  };
  const std::string audio = LameMp3(kPlainCbr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version 2." << c.version << ", code page " << c.codePage << ", " << c.title);
    std::string tagged = TaggedByFfmpeg(audio, c.version, c.title, c.artist, c.album);
    ASSERT_EQ(tagged.substr(0, 4), std::string("ID3") + static_cast<char>(c.version));
    ExpectFields(RecordOn(c.codePage, tagged), c.expected);
  }
}

TEST(RecordBuilderTags, ReadsWhatMutagenWritesInVersions23And24AndVersion1) {
  struct Case {
    const char* name;
    MutagenTag kind;
    win::UINT codePage;
    std::vector<std::pair<std::string, std::string>> frames;
    Expected expected;
  };
  const Case cases[] = {
      {"v2.3 UTF-16", MutagenTag::V23Utf16, 1252,
       {{"TIT2", "Björk Title"}, {"TPE1", "Björk"}, {"TALB", "Début"}, {"TCON", "Rock"}},
       {"Bj\xF6rk Title", kBjork1252, "D\xE9" "but", 17}},
      {"v2.3 UTF-16, Chinese", MutagenTag::V23Utf16, 936,
       {{"TIT2", "中文歌"}, {"TPE1", "王菲"}, {"TALB", "天空"}, {"TCON", "(9)"}},
       {kChineseSong936, kFaye936, kSky936, 9}},
      // The ID3v1 tag holds "???" where the ID3v2 tag holds the Chinese text.
      {"v2.3 UTF-16 and v1, Chinese", MutagenTag::V23Utf16AndV1, 936,
       {{"TIT2", "中文歌"}, {"TPE1", "王菲"}, {"TALB", "天空"}, {"TCON", "Rock"}},
       {kChineseSong936, kFaye936, kSky936, 17}},
      {"v2.4 UTF-8", MutagenTag::V24Utf8, 1252,
       {{"TIT2", "Björk Title"}, {"TPE1", "Björk"}, {"TALB", "Début"}, {"TCON", "Synthpop"}},
       {"Bj\xF6rk Title", kBjork1252, "D\xE9" "but", 147}},
      {"v2.4 UTF-8, Chinese", MutagenTag::V24Utf8, 936,
       {{"TIT2", "中文歌"}, {"TPE1", "王菲"}, {"TALB", "天空"}, {"TCON", "Garage Noise|17"}},
       {kChineseSong936, kFaye936, kSky936, 17}},
      {"v1", MutagenTag::V1, 1252,
       {{"TIT2", "Björk"}, {"TPE1", "Sugarcubes"}, {"TALB", "Life's Too Good"}, {"TCON", "Rock"}},
       {kBjork1252, "Sugarcubes", "Life's Too Good", 17}},
      // Latin-1 frames and ID3v1 fields are bytes of the machine's code page,
      // taken as they are: on a Chinese machine the bytes of "Björk" stay.
      {"v2.3 Latin-1 on 936", MutagenTag::V23Latin1, 936, {{"TIT2", "Björk"}}, {"Bj\xF6rk", "", "", -1}},
  };
  const std::string audio = LameMp3(kPlainCbr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tagged = TaggedByMutagen(audio, c.kind, c.frames);
    ASSERT_FALSE(tagged.empty()) << "mutagen failed";
    ExpectFields(RecordOn(c.codePage, tagged), c.expected);
  }
}

TEST(RecordBuilderTags, ReadsCyrillicOnACyrillicMachine) {
  const char* const kKino1251 = "\xCA\xE8\xED\xEE";  // Кино
  if (win::Utf8ToAnsi("Кино", 1251) != kKino1251) GTEST_SKIP() << "the platform does not convert code page 1251 yet";
  const std::string audio = LameMp3(kPlainCbr);
  ExpectFields(RecordOn(1251, TaggedByMutagen(audio, MutagenTag::V23Utf16, {{"TPE1", "Кино"}})), {"", kKino1251, "", -1});
  ExpectFields(RecordOn(1251, TaggedByMutagen(audio, MutagenTag::V24Utf8, {{"TPE1", "Кино"}})), {"", kKino1251, "", -1});
}

// id3lib does not read version 2.4 tags; their fields come through TagLib
// with the same choices as id3lib's.
TEST(RecordBuilderTags, ChoosesTheArtistAndGenreOfAVersion24TagAsOfOlderTags) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> frames;
    const char* artist;
    std::int32_t genre;
  };
  const Case cases[] = {
      {{{"TPE1", "Lead"}, {"TPE2", "Band"}, {"TCOM", "Composer"}}, "Lead", -1},
      {{{"TCOM", "Composer"}, {"TPE2", "Band"}}, "Band", -1},
      {{{"TCOM", "Composer"}, {"TPE3", "Conductor"}}, "Conductor", -1},
      {{{"TCOM", "Composer"}}, "Composer", -1},
      {{{"TPE1", "First|Second"}}, "First", -1},
      {{{"TCON", "17"}}, "", 17},
      {{{"TCON", "(17)"}}, "", 17},
      {{{"TCON", "(148)Rock"}}, "", 17},
      {{{"TCON", "rock"}}, "", 17},
      {{{"TCON", "Garage Noise|(255)|Synthpop|Rock"}}, "", 147},
      {{{"TCON", "Garage Noise|200"}}, "", -1},
  };
  const std::string audio = LameMp3(kPlainCbr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames.front().second);
    std::optional<SongRecord> record = RecordOn(1252, TaggedByMutagen(audio, MutagenTag::V24Utf8, c.frames));
    ASSERT_TRUE(record.has_value());
    EXPECT_STREQ(record->artist, c.artist);
    EXPECT_EQ(+record->genre, c.genre);
  }
}

TEST(RecordBuilderTags, TimesAVersion24FileAsAnyOther) {
  const std::string audio = LameMp3(kPlainCbr);
  std::string tagged = TaggedByMutagen(audio, MutagenTag::V24Utf8, {{"TIT2", "Timed"}, {"TXXX", "x|" + std::string(3000, 'p')}});
  ASSERT_GT(Id3v2Size(tagged), 3000u);
  std::optional<SongRecord> record = RecordOn(1252, tagged);
  ASSERT_TRUE(record.has_value());
  EXPECT_STREQ(record->title, "Timed");
  EXPECT_EQ(+record->bitRate, 128000);
  EXPECT_EQ(+record->sampleRate, 44100);
  EXPECT_EQ(+record->durationMs, static_cast<std::int64_t>(audio.size()) * 1000 / (128000 / 8));
}

// Fields a version 2.4 tag lacks come from the ID3v1 tag, as id3lib merges
// them for older tags.
TEST(RecordBuilderTags, TakesWhatAVersion24TagLacksFromTheVersion1Tag) {
  const std::string audio = LameMp3(kPlainCbr);
  std::string tagged = TaggedByMutagen(audio, MutagenTag::V24Utf8, {{"TIT2", "v2.4 title"}, {"TCON", "Garage Noise"}});
  ExpectFields(RecordOn(1252, tagged + Id3v1Tag("v1 title", "v1 artist", "v1 album", 8)),
               {"v2.4 title", "v1 artist", "v1 album", -1});
}

// Version 2.3 frames in every encoding seen in the wild, UTF-16 with and
// without a byte-order mark in both orders, and the encodings of version
// 2.4 that some programs put into older tags.
TEST(RecordBuilderTags, ReadsVersion23TextInEveryEncoding) {
  const std::string text = "Abc 中文";
  auto utf16 = [&](bool bigEndian) {
    std::string out;
    for (char16_t u : std::u16string(u"Abc 中文")) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  const std::string nul16(2, '\0');
  struct Case {
    const char* name;
    std::string data;  // the encoding byte and the text
  } cases[] = {
      {"UTF-16, little-endian mark", "\x01\xFF\xFE" + utf16(false)},
      {"UTF-16, big-endian mark", "\x01\xFE\xFF" + utf16(true)},
      {"UTF-16, marked and ended", "\x01\xFF\xFE" + utf16(false) + nul16},
      {"UTF-16, two values", "\x01\xFF\xFE" + utf16(false) + nul16 + "\xFF\xFE" + utf16(false)},
      {"UTF-16 unmarked, little-endian", "\x01" + utf16(false)},
      {"UTF-16 unmarked, big-endian", "\x01" + utf16(true)},
      {"UTF-16BE", "\x02" + utf16(true)},
      {"UTF-8", "\x03" + text},
      {"UTF-8, ended", "\x03" + text + std::string(1, '\0')},
  };
  const std::string audio = LameMp3(kPlainCbr);
  const std::string expected = "Abc \xD6\xD0\xCE\xC4";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = Tag(Frame("TIT2", c.data) + Frame("TPE1", c.data) + Frame("TALB", std::string(1, '\0') + "Plain"));
    ExpectFields(RecordOn(936, tag + audio), {expected.c_str(), expected.c_str(), "Plain", -1});
  }
}

// The record keeps 30 bytes of a text; on a double-byte code page a
// character that the cut would split is left out whole.
TEST(RecordBuilderTags, NeverLeavesHalfACharacterAtTheCut) {
  std::string sixteenChinese;  // 32 bytes in code page 936
  for (int i = 0; i < 8; ++i) sixteenChinese += "中文";
  std::string fourteen936;
  for (int i = 0; i < 7; ++i) fourteen936 += "\xD6\xD0\xCE\xC4";
  const std::string audio = LameMp3(kPlainCbr);

  std::optional<SongRecord> even = RecordOn(936, TaggedByFfmpeg(audio, 4, sixteenChinese, "a" + sixteenChinese, "x"));
  ASSERT_TRUE(even.has_value());
  EXPECT_EQ(std::string(even->title), fourteen936 + "\xD6\xD0");  // 15 characters, 30 bytes
  EXPECT_EQ(std::string(even->artist), "a" + fourteen936);        // 'a' and 14 characters, 29 bytes
  EXPECT_EQ(even->artist[29], 0);

  // Double-byte text in a Latin-1 frame, as Chinese programs write it.
  std::string raw = "a" + fourteen936 + "\xD6\xD0\xCE\xC4";
  std::optional<SongRecord> latin1 = RecordOn(936, Tag(Frame("TIT2", std::string(1, '\0') + raw)) + audio);
  ASSERT_TRUE(latin1.has_value());
  EXPECT_EQ(std::string(latin1->title), "a" + fourteen936);

  // A single-byte code page keeps the plain cut.
  std::optional<SongRecord> western = RecordOn(1252, Tag(Frame("TIT2", std::string(1, '\0') + raw)) + audio);
  ASSERT_TRUE(western.has_value());
  EXPECT_EQ(std::string(western->title), raw.substr(0, 30));
}

}  // namespace
