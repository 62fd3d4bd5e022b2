/*
 * Checks BuildSongRecord, which turns a file path into a packed SongRecord or refuses the file.
 * The record holds the path, tag texts, genre, MPEG rates, size, duration and a lyrics flag. Each
 * test writes bytes at an emulated Windows path through the fixture's TempMachine, mostly MP3 data
 * made by LameMp3 and wrapped in tags built with Id3v2Tag, Id3v1Tag, Frame and Tag, and then reads
 * the record back. Independent figures come from CbrDurationMs, or from ffprobe or sox run on the
 * host copy that hostPath names. Non-MP3 media goes through a media backend, which one test swaps
 * for a fake.
 */
#include "music/core/record_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "music/core/tests/record_builder_files.h"
#include "platform/media/fake_backend.h"
#include "platform/testing/temp_machine.h"

namespace {

using recordtest::Frame;
using recordtest::Id3v1Tag;
using recordtest::Id3v2Tag;
using recordtest::Id3v2Size;
using recordtest::LameMp3;
using recordtest::Tag;
using virelo::BuildSongRecord;
using virelo::SongRecord;

// The record is packed: its int32 fields are read by value (+record.x),
// never bound to a reference.

// Two seconds at 128 kbit/s, 44100 Hz: plain frames, no tag, no Xing header.
const char* const kPlainCbr = "-b 128 --cbr -t";

// Duration of constant-rate audio in milliseconds, truncated: bytes over bytes per second. At
// 128000 bit/s a second is 16000 bytes, so 32000 audio bytes give 32000 * 1000 / 16000 = 2000 ms.
// The product is taken in 64 bits because a few megabytes times 1000 passes the int32 range.
std::int64_t CbrDurationMs(std::int64_t audioBytes, std::int64_t bitRate) { return audioBytes * 1000 / (bitRate / 8); }

// Each test gets its own TempMachine, since gtest builds a new fixture for every test.
class RecordBuilderTest : public testing::Test {
 protected:
  // Writes a file and builds its record; the build must succeed.
  SongRecord built(const std::string& path, const std::string& bytes) {
    machine.writeFile(path, bytes);
    SongRecord record;
    // Filling with 0x5A first means any byte the builder leaves unwritten stays non-zero and fails
    // the zero checks, such as the path padding and reserved bytes in the first test.
    std::memset(&record, 0x5A, sizeof record);
    // A failed build is reported with its path, but the record is still returned, so later checks
    // run against the 0x5A fill.
    EXPECT_TRUE(BuildSongRecord(path, record)) << path;
    return record;
  }

  kltest::TempMachine machine;
};

TEST_F(RecordBuilderTest, ReadsTheHeaderAndTagsOfAFileTaggedByLame) {
  std::string bytes = LameMp3("-b 128 --cbr --tt Title --ta Artist --tl Album --tg Rock");
  ASSERT_GT(bytes.size(), 20000u);
  // An ID3v1 tag is the last 128 bytes and starts with TAG; the audio-length arithmetic below
  // subtracts exactly those 128 bytes.
  ASSERT_EQ(bytes.compare(bytes.size() - 128, 3, "TAG"), 0);  // lame writes both tags
  SongRecord record = built("C:\\Music\\song.mp3", bytes);

  EXPECT_STREQ(record.path, "C:\\Music\\song.mp3");
  // The file name starts after the 9 bytes of C:\Music\.
  EXPECT_EQ(record.nameOffset, 9);
  EXPECT_EQ(+record.fileNumber, 0);
  EXPECT_STREQ(record.title, "Title");
  EXPECT_STREQ(record.artist, "Artist");
  EXPECT_STREQ(record.album, "Album");
  EXPECT_EQ(+record.genre, 17);  // LAME names the genre; "Rock" is number 17
  EXPECT_EQ(+record.bitRate, 128000);
  EXPECT_EQ(+record.sampleRate, 44100);
  EXPECT_EQ(+record.fileSize, static_cast<std::int32_t>(bytes.size()));
  // Audio length is the file minus the leading ID3v2 tag and the trailing 128-byte ID3v1 tag; the
  // duration must be timed on that alone.
  std::int64_t audioBytes = static_cast<std::int64_t>(bytes.size() - Id3v2Size(bytes) - 128);
  EXPECT_EQ(+record.durationMs, CbrDurationMs(audioBytes, 128000));
  EXPECT_EQ(record.hasLyrics, 0);
  EXPECT_EQ(record.cdTrack, 0);
  const std::uint8_t zero[3] = {};
  EXPECT_EQ(std::memcmp(record.reserved, zero, 3), 0);
  // Every byte after the path's terminator must be zero, so the builder has overwritten the 0x5A
  // fill.
  for (std::size_t i = std::strlen(record.path); i < sizeof record.path; ++i) ASSERT_EQ(record.path[i], 0) << i;
}

// Precedence is TPE1, then TPE2, then TPE3, then TCOM. The second case puts TCOM first in the tag,
// showing that frame order does not decide. With none of these frames the artist is empty.
TEST_F(RecordBuilderTest, TakesTheArtistFromLeadArtistElseBandConductorOrComposer) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> frames;
    const char* artist;
  };
  const Case cases[] = {
      {{{"TPE1", "Lead"}, {"TPE2", "Band"}, {"TCOM", "Composer"}}, "Lead"},
      {{{"TCOM", "Composer"}, {"TPE2", "Band"}}, "Band"},
      {{{"TCOM", "Composer"}, {"TPE3", "Conductor"}}, "Conductor"},
      {{{"TCOM", "Composer"}}, "Composer"},
      {{{"TIT2", "Only a title"}}, ""},
  };
  for (const Case& c : cases) {
    SongRecord record = built("C:\\Music\\artist.mp3", Id3v2Tag(c.frames) + LameMp3(kPlainCbr));
    EXPECT_STREQ(record.artist, c.artist);
  }
}

// Numbers 0 through 147 are kept, whether given as (n) in an ID3v2 TCON frame, by a listed name,
// or as the ID3v1 genre byte. The value -1 results from 148 and up, from a number past the int32
// range, from an unknown name and from a missing frame.
TEST_F(RecordBuilderTest, KeepsAGenreOnlyWhenItIsAListedNumber) {
  struct Case {
    std::string tag;
    bool atEnd;  // an ID3v1 tag goes after the audio
    std::int32_t genre;
  };
  const Case cases[] = {
      {Id3v2Tag({{"TCON", "(0)"}}), false, 0},
      {Id3v2Tag({{"TCON", "(147)"}}), false, 147},
      {Id3v2Tag({{"TCON", "(148)"}}), false, -1},
      {Id3v2Tag({{"TCON", "(255)"}}), false, -1},
      {Id3v2Tag({{"TCON", "(99999999999)"}}), false, -1},
      {Id3v2Tag({{"TCON", "Synthpop"}}), false, 147},
      {Id3v2Tag({{"TCON", "Garage Noise"}}), false, -1},
      {Id3v2Tag({{"TIT2", "No genre"}}), false, -1},
      {Id3v1Tag("t", "a", "l", 8), true, 8},
      {Id3v1Tag("t", "a", "l", 200), true, -1},
      {Id3v1Tag("t", "a", "l", 255), true, -1},
  };
  for (const Case& c : cases) {
    std::string audio = LameMp3(kPlainCbr);
    SongRecord record = built("C:\\Music\\genre.mp3", c.atEnd ? audio + c.tag : c.tag + audio);
    // &c - cases prints the failing case's index.
    EXPECT_EQ(+record.genre, c.genre) << &c - cases;
  }
}

// A 40-byte title keeps only its first 30 bytes.
TEST_F(RecordBuilderTest, CutsTagTextsAtThirtyBytes) {
  std::string title40 = "0123456789abcdefghijABCDEFGHIJklmnopqrst";
  SongRecord record = built("C:\\Music\\long.mp3", Id3v2Tag({{"TIT2", title40}}) + LameMp3(kPlainCbr));
  EXPECT_STREQ(record.title, title40.substr(0, 30).c_str());
}

// Three 255-byte frames side by side. Each field must hold 30 bytes of its own letter followed by
// two zero bytes, so no text runs into the next field, and the genre and bit rate read after them
// stay intact.
TEST_F(RecordBuilderTest, KeepsEachLongFieldInsideItsOwnBytes) {
  std::string tag = Id3v2Tag({{"TIT2", std::string(255, 'T')},
                              {"TPE1", std::string(255, 'A')},
                              {"TALB", std::string(255, 'L')},
                              {"TCON", "(9)"}});
  SongRecord record = built("C:\\Music\\wide.mp3", tag + LameMp3(kPlainCbr));
  const std::pair<const char*, char> fields[] = {{record.title, 'T'}, {record.artist, 'A'}, {record.album, 'L'}};
  for (const auto& [field, letter] : fields) {
    EXPECT_EQ(std::string(field, 30), std::string(30, letter));
    EXPECT_EQ(field[30], 0);
    EXPECT_EQ(field[31], 0);
  }
  EXPECT_EQ(+record.genre, 9);
  EXPECT_EQ(+record.bitRate, 128000);
}

// One encoding for each MPEG version and one with tags at both ends. Bit and sample rates must
// match ffprobe exactly, while the duration may differ by 2% of the record's value.
TEST_F(RecordBuilderTest, AgreesWithFfprobeOnBitRateAndSampleRate) {
  const char* const encodings[] = {
      "-b 192 --cbr --resample 48 -t",          // MPEG-1
      "-b 64 --cbr --resample 22.05 -t",        // MPEG-2
      "-b 32 --cbr --resample 8 -m m -t",       // MPEG-2.5
      "-b 320 --cbr -t --tt x --ta y --tl z",   // with tags before and after
  };
  for (const char* options : encodings) {
    SongRecord record = built("C:\\Music\\probe.mp3", LameMp3(options));
    // hostPath gives the real file behind the emulated path, so ffprobe reads the same bytes the
    // builder read.
    auto probed = recordtest::Ffprobe(machine.hostPath("C:\\Music\\probe.mp3"));
    ASSERT_TRUE(probed.has_value()) << options;
    EXPECT_EQ(+record.bitRate, probed->bitRate) << options;
    EXPECT_EQ(+record.sampleRate, probed->sampleRate) << options;
    EXPECT_NEAR(+record.durationMs, probed->durationSeconds * 1000, 0.02 * +record.durationMs) << options;
  }
}

// A -V 2 encoding varies its frame rates, and its first frame carries the Xing header.
TEST_F(RecordBuilderTest, TimesAVbrFileByItsXingAverage) {
  std::string bytes = LameMp3("-V 2");
  SongRecord record = built("C:\\Music\\vbr.mp3", bytes);
  auto probed = recordtest::Ffprobe(machine.hostPath("C:\\Music\\vbr.mp3"));
  ASSERT_TRUE(probed.has_value());
  // The first frame's rate (the Xing frame's) would be far off.
  EXPECT_NEAR(+record.durationMs, probed->durationSeconds * 1000, 0.03 * +record.durationMs);
  EXPECT_NEAR(+record.bitRate, probed->bitRate, 0.03 * probed->bitRate);
  // The duration is the whole file size timed at the record's average bit rate, so the two fields
  // agree through CbrDurationMs.
  EXPECT_EQ(+record.durationMs, CbrDurationMs(static_cast<std::int64_t>(bytes.size()), +record.bitRate));
}

// Plain CBR frames with no header or tag can be repeated into one longer valid stream. At 5 MiB,
// 5242880 * 1000 is about 5.2e9, past int32, while the result, 327680 ms at 16000 bytes per
// second, fits.
TEST_F(RecordBuilderTest, TimesAFileOfSeveralMegabytesWithoutOverflow) {
  std::string frames = LameMp3(kPlainCbr);
  std::string bytes;
  while (bytes.size() < 5u * 1024 * 1024) bytes += frames;
  SongRecord record = built("C:\\Music\\long play.mp3", bytes);
  EXPECT_EQ(+record.fileSize, static_cast<std::int32_t>(bytes.size()));
  EXPECT_EQ(+record.durationMs, CbrDurationMs(static_cast<std::int64_t>(bytes.size()), 128000));
}

// A 100000-byte TIT3 frame sits between the title and the artist. Both must still be read, and
// only the audio after the tag counts toward the duration.
TEST_F(RecordBuilderTest, ReadsPastATagLargerThanTheReadBlocks) {
  std::string tag = Id3v2Tag({{"TIT2", "Big"}, {"TIT3", std::string(100000, 's')}, {"TPE1", "After"}});
  std::string audio = LameMp3(kPlainCbr);
  SongRecord record = built("C:\\Music\\big tag.mp3", tag + audio);
  EXPECT_STREQ(record.title, "Big");
  EXPECT_STREQ(record.artist, "After");
  EXPECT_EQ(+record.bitRate, 128000);
  EXPECT_EQ(+record.durationMs, CbrDurationMs(static_cast<std::int64_t>(audio.size()), 128000));
}

// The builder may accept or refuse each input, but any record it fills must keep its texts within
// 30 bytes and its duration non-negative.
TEST_F(RecordBuilderTest, SurvivesMalformedTags) {
  std::string audio = LameMp3(kPlainCbr);
  std::string hugeSize = std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2";
  std::string frameTooLong = Id3v2Tag({{"TIT2", "short"}});
  frameTooLong[14] = '\x7F';  // the frame claims more than its tag holds
  std::string v1Only = std::string(100, '\0') + "TAG";
  // The inputs are a header declaring a size far past the file, a frame whose size runs past its
  // tag, and a bare four-byte ID3v2 start. Two more follow: three header bytes followed by 5000 FF
  // bytes, and a TAG marker too short for a 128-byte ID3v1 tag.
  const std::string inputs[] = {hugeSize + audio, frameTooLong + audio, std::string("ID3\x04", 4),
                                audio.substr(0, 3) + std::string(5000, '\xFF'), v1Only};
  for (const std::string& bytes : inputs) {
    machine.writeFile("C:\\Music\\bad.mp3", bytes);
    SongRecord record;
    if (BuildSongRecord("C:\\Music\\bad.mp3", record)) {
      EXPECT_LE(std::strlen(record.title), 30u);
      EXPECT_LE(std::strlen(record.artist), 30u);
      EXPECT_LE(std::strlen(record.album), 30u);
      EXPECT_GE(+record.durationMs, 0);
    }
  }
}

// Each FF of the frames followed by a 00, as an unsynchronised tag stores it.
std::string Unsynchronised(const std::string& frames) {
  std::string out;
  for (char c : frames) {
    out += c;
    // The reader must drop these added zero bytes again, since the unsynchronised case expects the
    // FF to remain in its title.
    if (c == '\xFF') out += '\0';
  }
  return out;
}

// Builds a compressed frame body: the text behind the same leading zero byte the plain frames here
// use, zlib-compressed, after a four-byte big-endian length that need not match the real one.
// Declared 10 gives 00 00 00 0A; one case declares 0xFFFFFFFF.
std::string Compressed(const std::string& text, std::uint32_t declared) {
  std::string plain = std::string(1, '\0') + text;
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  // compress lowers size to the bytes it wrote; the buffer is trimmed to that.
  packed.resize(size);
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((declared >> shift) & 0xFF);
  return out + packed;
}

// id3lib mishandles compressed and encrypted frames and frames that claim
// more than their tag: such a tag is left out whole, and the song keeps
// what its MPEG header and its ID3v1 tag give. A sound tag, unsynchronised
// or not, is still read.
TEST_F(RecordBuilderTest, LeavesOutATagIdlibCannotReadSafely) {
  const std::string title = Frame("TIT2", std::string(1, '\0') + "v2 title");
  // The two-tag case expects the v1 title although its first tag is sound, so one unreadable tag
  // drops every ID3v2 tag in the file.
  struct Case {
    const char* name;
    std::string tag;
    const char* expectedTitle;
  } cases[] = {
      {"compressed, 4 GiB declared", Tag(Frame("TIT2", Compressed("v2 title", 0xFFFFFFFFu), '\x80')), "v1 title"},
      {"compressed", Tag(title + Frame("TPE1", Compressed("v2 artist", 10), '\x80')), "v1 title"},
      {"encrypted", Tag(title + Frame("TPE1", "\x80secret", '\x40')), "v1 title"},
      {"frame past the tag", Tag(title + std::string("TPE1\x00\x10\x00\x00\x00\x00x", 11)), "v1 title"},
      {"two tags, the second compressed",
       Tag(title) + Tag(Frame("TPE1", Compressed("v2 artist", 10), '\x80')), "v1 title"},
      {"sound", Tag(title), "v2 title"},
      {"unsynchronised", Tag(Unsynchronised(Frame("TIT2", std::string("\0v2 \xFFtitle", 10))), '\x80'), "v2 \xFFtitle"},
  };
  const std::string audio = LameMp3(kPlainCbr);
  const std::string v1 = Id3v1Tag("v1 title", "v1 artist", "v1 album", 17);
  // The v1 tag follows the audio in every case. When the ID3v2 tags are dropped, the title falls
  // back to it, while the rates and duration, which come from the audio alone, stay the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongRecord record = built("C:\\Music\\tagged.mp3", c.tag + audio + v1);
    EXPECT_STREQ(record.title, c.expectedTitle);
    EXPECT_EQ(+record.bitRate, 128000);
    EXPECT_EQ(+record.sampleRate, 44100);
    EXPECT_EQ(+record.durationMs, CbrDurationMs(static_cast<std::int64_t>(audio.size()), 128000));
  }
}

// Refused inputs are an empty file, plain text, a tag with no audio, and a frame header cut to
// three bytes. So are a directory named d.mp3, a missing file, an unknown drive, an empty path, a
// path whose name begins past byte 255, and a 263-byte path.
TEST_F(RecordBuilderTest, RefusesFilesItCannotDescribe) {
  machine.writeFile("C:\\Music\\empty.mp3", "");
  machine.writeFile("C:\\Music\\text.mp3", std::string(4000, 'x'));
  machine.writeFile("C:\\Music\\tag only.mp3", Id3v2Tag({{"TIT2", "Nothing after me"}}));
  machine.writeFile("C:\\Music\\cut.mp3", "\xFF\xFB\x90");
  // Writing a file inside d.mp3 makes C:\Music\d.mp3 a directory.
  machine.writeFile("C:\\Music\\d.mp3\\e.mp3", LameMp3(kPlainCbr));
  // 259 bytes in all, the file name starting at byte 257: past a uint8 offset.
  std::string farName = "C:\\" + std::string(200, 'a') + "\\" + std::string(52, 'b') + "\\x3";
  ASSERT_EQ(farName.size(), 259u);
  machine.writeFile(farName, LameMp3(kPlainCbr));
  // The same directories with a six-byte name, 263 bytes in all.
  std::string tooLong = "C:\\" + std::string(200, 'a') + "\\" + std::string(52, 'b') + "\\xy.mp3";
  machine.writeFile(tooLong, LameMp3(kPlainCbr));

  for (const std::string& path : {std::string("C:\\Music\\empty.mp3"), std::string("C:\\Music\\text.mp3"),
                                  std::string("C:\\Music\\tag only.mp3"), std::string("C:\\Music\\cut.mp3"),
                                  std::string("C:\\Music\\d.mp3"), std::string("C:\\Music\\missing.mp3"),
                                  std::string("Q:\\x.mp3"), std::string(""), farName, tooLong}) {
    SongRecord record;
    EXPECT_FALSE(BuildSongRecord(path, record)) << path;
  }
}

// The fake backend serves durations for non-MP3 files while select is in scope. b.wma is given no
// duration and unknown.wma has no entry, and both must be refused.
TEST_F(RecordBuilderTest, AskTheMediaLayerForOtherMedia) {
  media::FakeMediaBackend fake;
  media::ScopedMediaBackend select(fake);
  machine.writeFile("C:\\Music\\b.wma", "not rendered");
  fake.setDuration(machine.hostPath("C:\\Music\\b.wma"), std::nullopt);
  machine.writeFile("C:\\Music\\unknown.wma", "unknown");
  machine.writeFile("C:\\Music\\a.wma", std::string(1000, 'w'));
  fake.setDuration(machine.hostPath("C:\\Music\\a.wma"), 12.3456);

  SongRecord record = built("C:\\Music\\a.wma", std::string(1000, 'w'));
  // 12.3456 s truncates to 12345 ms rather than rounding to 12346.
  EXPECT_EQ(+record.durationMs, 12345);
  EXPECT_EQ(+record.fileSize, 1000);
  // Rates and tags are not read for these files, which leaves zeros, empty texts and genre -1.
  EXPECT_EQ(+record.bitRate, 0);
  EXPECT_EQ(+record.sampleRate, 0);
  EXPECT_STREQ(record.title, "");
  EXPECT_STREQ(record.artist, "");
  EXPECT_STREQ(record.album, "");
  EXPECT_EQ(+record.genre, -1);

  for (const char* path : {"C:\\Music\\b.wma", "C:\\Music\\unknown.wma"}) {
    EXPECT_FALSE(BuildSongRecord(path, record)) << path;
  }
}

TEST_F(RecordBuilderTest, MeasuresARealWaveFileThroughGstreamer) {
  machine.writeFile("C:\\Music\\tone.wav", "");
  std::string host = machine.hostPath("C:\\Music\\tone.wav");
  // 66150 samples at 44100 Hz last 1.5 s, so the record must say 1500 ms.
  ASSERT_EQ(std::system(("sox -r 44100 -n -c 2 -b 16 '" + host + "' synth 66150s sine 440 >/dev/null 2>&1").c_str()), 0);
  SongRecord record;
  // The path is given in a different case from the one written, and the record keeps it as given.
  ASSERT_TRUE(BuildSongRecord("c:\\music\\TONE.WAV", record));
  EXPECT_EQ(+record.durationMs, 1500);
  EXPECT_STREQ(record.path, "c:\\music\\TONE.WAV");
}

// The lyrics file is the song's name with .LRC. One with content sets hasLyrics; an empty or
// missing one does not.
TEST_F(RecordBuilderTest, SeesALyricFileOnlyWhenItHoldsSomething) {
  struct Case {
    std::optional<std::string> lyrics;
    std::uint8_t hasLyrics;
  };
  const Case cases[] = {{"[00:01.00]la", 1}, {"", 0}, {std::nullopt, 0}};
  for (const Case& c : cases) {
    machine.writeFile("C:\\Lyrics\\song.mp3", LameMp3(kPlainCbr));
    if (c.lyrics) machine.writeFile("C:\\Lyrics\\song.LRC", *c.lyrics);
    SongRecord record;
    ASSERT_TRUE(BuildSongRecord("C:\\Lyrics\\song.mp3", record));
    EXPECT_EQ(record.hasLyrics, c.hasLyrics) << c.lyrics.value_or("(none)");
    // Deleted so that the next case starts without a lyrics file.
    std::remove(machine.hostPath("C:\\Lyrics\\song.LRC").c_str());
  }
}

}  // namespace
