// Ripping tracks to WAV and MP3 files over the virtual drive, checked with
// soxi and ffprobe.
#include "music/cd/extraction_job.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "music/cd/cd_track_naming.h"
#include "music/cd/tests/support/cd_machine.h"
#include "music/core/tests/music_collection_test_support.h"
#include "platform/win/interaction.h"
#include "platform/win/paths.h"

namespace {

using virelo::ExtractFormat;
using virelo::ExtractionJob;

// Returns the command's standard output with trailing newlines and carriage returns removed. It is
// empty if popen fails.
std::string run(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Supplies the texts the extraction looks up by number. The %s is filled with a path, as the
// replace question below shows. Any other number gets an empty string.
struct Texts : collectiontest::TestServices {
  const char* text(int number) const override {
    switch (number) {
      case 61217: return "The file %s already exists. Replace it?";
      case 61244: return "The file %s cannot be created.";
      case 61245: return "The MP3 encoder cannot be started.";
      case 61247: return "The folder %s cannot be created.";
      default: return "";
    }
  }
};

// What the dialog would show, and a hand that ejects the disc halfway.
struct Progress : virelo::ExtractionProgress {
  // files records each currentFile call, last keeps the latest overall value, and onPercent lets a
  // test act at a given track percent.
  std::vector<std::string> files;
  int last = 0;
  std::function<void(int)> onPercent;
  void currentFile(const std::string& path) override { files.push_back(path); }
  void progress(int percent, int overall) override {
    last = overall;
    if (onPercent) onPercent(percent);
  }
};

class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two tracks of 3 and 2 seconds read through a jittering drive.
    m_ = std::make_unique<cdtest::CdMachine>(cdtest::Manager::Xp, std::vector<double>{3.0, 2.0});
    m_->knob("jitter", "250");
    ASSERT_EQ(cd_.initCd(), 0);
    ASSERT_EQ(cd_.readToc(), 0);
    disc_ = virelo::BuildCdDisc(cd_.toc());
    disc_.title = "The Album";
    disc_.artist = "The Band";
    disc_.genre = 17;
    // Track 1's title holds characters that are forbidden in file names, so its file gets a
    // cleaned name while its tag keeps the title.
    disc_.tracks[0].title = "AC/DC: Live?";
    interaction_ = std::make_shared<win::ScriptedInteraction>();
    // Message boxes go to the scripted interaction. TearDown installs a fresh one so queued
    // answers do not reach the next test.
    win::SetInteraction(interaction_);
  }
  void TearDown() override { win::SetInteraction(std::make_shared<win::ScriptedInteraction>()); }

  ExtractionJob& job(ExtractFormat format) {
    job_ = std::make_unique<ExtractionJob>();
    job_->format = format;
    job_->album = "The Album";
    job_->libraryOption = virelo::kLibraryAdd;
    for (int t = 1; t <= 2; ++t) job_->tracks.push_back(virelo::nameCdTrack(disc_, t));
    return *job_;
  }
  void runJob() {
    // PrepareOutputFolder must succeed before the worker runs.
    virelo::ExtractionContext context{cd_, &disc_, services_, &progress_};
    ASSERT_TRUE(virelo::PrepareOutputFolder(*job_, services_));
    virelo::RunExtractionWorker(*job_, context);
  }
  std::string host(const std::string& windowsPath) { return win::HostPathOf(windowsPath); }

  std::unique_ptr<cdtest::CdMachine> m_;
  virelo::CdManager cd_;
  virelo::CdDisc disc_;
  Texts services_;
  Progress progress_;
  std::shared_ptr<win::ScriptedInteraction> interaction_;
  std::unique_ptr<ExtractionJob> job_;
};

// "/", ":" and "?" become spaces. A name made only of forbidden characters falls back to "Track
// NN". A 259-character name is cut so folder plus name stay within 259 while keeping ".WAV". A
// taken album folder gets " 1", then " 2".
TEST(ExtractionNames, ForbiddenCharactersLongTitlesAndTakenAlbumNames) {
  cdtest::CdMachine m(cdtest::Manager::None);
  virelo::SongRecord r{};
  std::strcpy(r.path, "AC/DC: Live?");
  r.cdTrack = 3;
  EXPECT_EQ(virelo::TrackFileName(r, ExtractFormat::Mp3), "AC DC  Live .MP3");
  std::strcpy(r.path, "\\/:*?<>|");
  EXPECT_EQ(virelo::TrackFileName(r, ExtractFormat::Wav), "Track 03.WAV");
  std::memset(r.path, 'a', 259);
  std::string folder = "C:\\CD\\The Album\\";
  std::string name = virelo::TrackFileName(r, ExtractFormat::Wav, folder.size());
  EXPECT_LE(folder.size() + name.size(), 259u);
  EXPECT_EQ(name.substr(name.size() - 4), ".WAV");

  std::filesystem::create_directories(win::HostPathOf("C:\\CD\\Best Of"));
  EXPECT_EQ(virelo::UniqueAlbumName("C:\\CD\\", "Best Of"), "Best Of 1");
  std::filesystem::create_directories(win::HostPathOf("C:\\CD\\Best Of 1"));
  EXPECT_EQ(virelo::UniqueAlbumName("C:\\CD\\", "Best Of"), "Best Of 2");
  EXPECT_EQ(virelo::UniqueAlbumName("C:\\CD\\", "New"), "New");
}

TEST_F(ExtractionTest, WavFilesHoldTheDiscsAudioAsCdQualityPcm) {
  job(ExtractFormat::Wav);
  runJob();
  EXPECT_TRUE(job_->failure.empty()) << job_->failure;
  ASSERT_EQ(job_->produced.size(), 2u);
  EXPECT_EQ(job_->produced[0], "C:\\CD\\The Album\\AC DC  Live .WAV");
  EXPECT_EQ(job_->produced[1], "C:\\CD\\The Album\\Track 02.WAV");
  // overall is this track's percent plus the caller's running total, so two finished tracks end at
  // 200.
  EXPECT_EQ(progress_.last, 200);
  for (int t = 1; t <= 2; ++t) {
    std::string file = host(job_->produced[static_cast<std::size_t>(t - 1)]);
    EXPECT_EQ(run("soxi -b '" + file + "'"), "16");
    EXPECT_EQ(run("soxi -c '" + file + "'"), "2");
    EXPECT_EQ(run("soxi -r '" + file + "'"), "44100");
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> got(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_short(f, got.data(), info.frames);
    sf_close(f);
    std::vector<std::uint8_t> want = m_->trackAudio(t);
    ASSERT_LE(got.size() * 2, want.size());
    std::size_t differ = 0;
    while (differ < got.size() && got[differ] == static_cast<short>(want[2 * differ] | (want[2 * differ + 1] << 8))) ++differ;
    EXPECT_EQ(differ, got.size()) << "track " << t << " differs from sample " << differ / 2;
    // The file holds exactly the track's sectors, with nothing added.
    EXPECT_EQ(got.size() * 2, static_cast<std::size_t>(virelo::TrackEnd(disc_, t) + 1 - virelo::TrackStart(disc_, t)) * 2352);
  }
}

TEST_F(ExtractionTest, Mp3FilesDecodeAtTheBitRateAndCarryTheDiscsNames) {
  job(ExtractFormat::Mp3).bitRate = 160;
  runJob();
  ASSERT_TRUE(job_->failure.empty()) << job_->failure;
  ASSERT_EQ(job_->produced.size(), 2u);
  std::string file = host(job_->produced[0]);
  EXPECT_EQ(run("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,bit_rate,sample_rate,channels "
                "-of default=nw=1 '" + file + "'"),
            "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=160000");
  double seconds = std::stod(run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'"));
  EXPECT_NEAR(seconds, 3.0, 0.05) << "the information frame gives the exact length";
  std::ifstream in(file, std::ios::binary);
  // The last 128 bytes are the ID3v1 tag: "TAG", then 30-byte title, artist and album fields, and
  // the genre byte last. The title keeps the characters that the file name dropped.
  in.seekg(-128, std::ios::end);
  char tag[128];
  in.read(tag, 128);
  EXPECT_EQ(std::string(tag, 3), "TAG");
  EXPECT_STREQ(std::string(tag + 3, 30).c_str(), "AC/DC: Live?");
  EXPECT_STREQ(std::string(tag + 33, 30).c_str(), "The Band");
  EXPECT_STREQ(std::string(tag + 63, 30).c_str(), "The Album");
  EXPECT_EQ(static_cast<unsigned char>(tag[127]), 17);
}

TEST_F(ExtractionTest, AnsweringNoKeepsTheOldFileAndStillListsIt) {
  std::filesystem::create_directories(host("C:\\CD\\The Album"));
  std::ofstream(host("C:\\CD\\The Album\\Track 02.WAV")) << "old";
  // Answers No to the one replace question, which is asked for track 2's existing file.
  interaction_->queueAnswer(win::IDNO);
  job(ExtractFormat::Wav);
  runJob();
  ASSERT_EQ(interaction_->asked().size(), 1u);
  EXPECT_EQ(interaction_->asked()[0].text, "The file C:\\CD\\The Album\\Track 02.WAV already exists. Replace it?");
  EXPECT_EQ(job_->produced.size(), 2u);
  std::ifstream kept(host("C:\\CD\\The Album\\Track 02.WAV"));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "old");
}

// For each format, ejecting at 30 percent of track 1 must set the failure, set cancel, leave
// produced empty, and leave no partial file.
TEST_F(ExtractionTest, ADiscEjectedInTheMiddleLeavesNoFileAndSaysWhy) {
  for (ExtractFormat format : {ExtractFormat::Wav, ExtractFormat::Mp3}) {
    ASSERT_TRUE(m_->drive()->load());
    job(format);
    progress_.onPercent = [&](int percent) {
      if (percent >= 30) m_->drive()->eject();
    };
    runJob();
    EXPECT_NE(job_->failure.find("the disc went away"), std::string::npos) << job_->failure;
    EXPECT_TRUE(job_->produced.empty());
    EXPECT_TRUE(job_->cancel);
    EXPECT_FALSE(std::filesystem::exists(host("C:\\CD\\The Album\\AC DC  Live .WAV")));
    EXPECT_FALSE(std::filesystem::exists(host("C:\\CD\\The Album\\AC DC  Live .MP3")));
    progress_.onPercent = nullptr;
  }
}

TEST_F(ExtractionTest, AFullDiskEndsTheTrackWithoutAFileThatLooksWhole) {
  for (ExtractFormat format : {ExtractFormat::Wav, ExtractFormat::Mp3}) {
    std::filesystem::create_directories(host("C:\\CD\\The Album"));
    std::string name = format == ExtractFormat::Wav ? "AC DC  Live .WAV" : "AC DC  Live .MP3";
    std::string file = host("C:\\CD\\The Album\\" + name);
    std::filesystem::remove(file);
    // Writes to /dev/full fail with "no space left", so each write through this link fails.
    std::filesystem::create_symlink("/dev/full", file);
    job(format);
    runJob();
    EXPECT_NE(job_->failure.find("is the disk full?"), std::string::npos) << job_->failure;
    EXPECT_TRUE(job_->produced.empty());
    // symlink_status is used because exists would follow the link. The deleted path must be the
    // link itself.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
  }
}

}  // namespace
