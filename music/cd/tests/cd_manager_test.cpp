// The CD module over the virtual drive, through the ASPI managers a
// machine may offer.
#include "music/cd/cd_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_result_codes.h"
#include "music/cd/tests/support/cd_machine.h"

namespace {

using cdtest::CdMachine;
using cdtest::Manager;
using virelo::CdManager;

// The whole of a track as the extraction delivers it, with its jitter
// error count.
std::vector<std::uint8_t> rip(CdManager& cd, const virelo::CdDisc& disc, int track, int* errors) {
  // Appends each chunk until kCdExtractionDone. The jitter error count is taken before
  // closeExtraction.
  std::vector<std::uint8_t> out, chunk(cd.openExtraction(virelo::TrackStart(disc, track), virelo::TrackEnd(disc, track) + 1));
  std::size_t length = 0;
  int rc = 0;
  while ((rc = cd.readChunk(chunk.data(), length)) != virelo::kCdExtractionDone)
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(length));
  *errors = cd.jitterErrorCount();
  cd.closeExtraction();
  return out;
}

// Shared body for the three manager setups tested below.
void findsTheDrive(Manager manager) {
  CdMachine m(manager);
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  ASSERT_EQ(cd.driveCount(), 1);
  // The name is expected exactly as reported, trailing spaces included.
  EXPECT_EQ(cd.drives()[0].name, "KL570VRTCD-ROM DRIVE    ");
  EXPECT_EQ(cd.unitReady(), virelo::kUnitReady);
  ASSERT_EQ(cd.readToc(), virelo::kCdOk);
  EXPECT_EQ(cd.tocEntryCount(), 3);
}

TEST(CdManager, FindsTheDriveThroughScalinkOnXp) { findsTheDrive(Manager::Xp); }
TEST(CdManager, FindsTheDriveThroughScalinksOwnDriverOn98) { findsTheDrive(Manager::NinetyEight); }
TEST(CdManager, FindsTheDriveThroughTheSystemAspiManagerOn98) { findsTheDrive(Manager::SystemAspi98); }

// With no ASPI manager, initCd fails and the later calls answer as if no drive were there.
TEST(CdManager, WithoutAnAspiManagerTheModuleStaysUnloaded) {
  CdMachine m(Manager::None);
  CdManager cd;
  EXPECT_EQ(cd.initCd(), virelo::kCdNoAspiNt);
  EXPECT_EQ(cd.driveCount(), 0);
  EXPECT_EQ(cd.unitReady(), virelo::kUnitNotReady);
  EXPECT_EQ(cd.readToc(), virelo::kCdError);
}

TEST(CdManager, UnitReadyTellsTrayOpenNoDiscAndNotReady) {
  CdMachine m;
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  // Each case starts from a closed tray, the original disc and default knobs, then changes one
  // thing. That way a case cannot inherit the previous case's change.
  std::string disc = m.drive()->description().disc;
  struct Case {
    std::function<void(devices::CdDriveDescription&)> set;
    int expected;
  } cases[] = {
      {[](devices::CdDriveDescription& d) { d.trayOpen = true; }, virelo::kUnitTrayOpen},
      {[](devices::CdDriveDescription& d) { d.disc.clear(); }, virelo::kUnitNoDisc},
      {[](devices::CdDriveDescription& d) { d.knobs.notReady = true; }, virelo::kUnitNotReady},
      {[](devices::CdDriveDescription&) {}, virelo::kUnitReady},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(m.drive()->update([&](devices::CdDriveDescription& d) {
      d.trayOpen = false;
      d.disc = disc;
      d.knobs = {};
      c.set(d);
    }));
    EXPECT_EQ(cd.unitReady(), c.expected);
  }
}

TEST(CdManager, TrackBoundariesKeepTheSessionGapBeforeADataTrack) {
  // Two audio tracks of 2 and 1 seconds. With the third argument the disc reports a third track,
  // the data track of the test's name.
  CdMachine m(Manager::Xp, {2.0, 1.0}, true);
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  ASSERT_EQ(cd.readToc(), virelo::kCdOk);
  virelo::CdDisc disc = virelo::BuildCdDisc(cd.toc());
  ASSERT_EQ(disc.trackCount, 3);
  // 2 seconds at 75 sectors per second is 150 sectors, so track 1 covers sectors 0 to 149.
  EXPECT_EQ(virelo::TrackEnd(disc, 1), 149);
  // The expression is 224, the last of track 2's 75 sectors (150 to 224). The data track starts
  // 11250 sectors past 225, and TrackEnd does not stretch track 2 over that gap.
  EXPECT_EQ(virelo::TrackEnd(disc, 2), 225 + 11250 - 11251);
  EXPECT_EQ(virelo::TrackLengthMs(disc, 1), 2000);
  // TrackBytes is expected to be 149 sectors of 2352 bytes.
  EXPECT_EQ(virelo::TrackBytes(disc, 1), 149 * 2352);
}

TEST(CdManager, AJitteringDriveStillGivesTheDiscsAudio) {
  CdMachine m(Manager::Xp, {3.0, 4.0, 2.0});
  // The overlap matching must still return the exact audio with a jitter error count of zero.
  m.knob("jitter", "300");
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  ASSERT_EQ(cd.readToc(), virelo::kCdOk);
  virelo::CdDisc disc = virelo::BuildCdDisc(cd.toc());
  for (int track = 1; track <= 3; ++track) {
    int errors = -1;
    std::vector<std::uint8_t> got = rip(cd, disc, track, &errors);
    std::vector<std::uint8_t> want = m.trackAudio(track);
    // The last sector of a track ends one short of the next track's start.
    want.resize(got.size());
    EXPECT_EQ(errors, 0) << "track " << track;
    // Each rip holds exactly `end + 1 - start` sectors of 2352 bytes.
    EXPECT_EQ(got.size(), static_cast<std::size_t>(virelo::TrackEnd(disc, track) + 1 - virelo::TrackStart(disc, track)) * 2352);
    EXPECT_TRUE(got == want) << "track " << track;
  }
  EXPECT_GT(cd.peakValue(), 8000);
}

TEST(CdManager, ASectorThatCannotBeReadCountsOneJitterError) {
  CdMachine m(Manager::Xp, {4.0});
  // Reads start at 0, 19, 38 ...; sector 30 is read once (by the read at 19).
  m.knob("read-errors", "30");
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  ASSERT_EQ(cd.readToc(), virelo::kCdOk);
  virelo::CdDisc disc = virelo::BuildCdDisc(cd.toc());
  int errors = -1;
  std::vector<std::uint8_t> got = rip(cd, disc, 1, &errors);
  EXPECT_EQ(errors, 1);
  std::vector<std::uint8_t> want = m.trackAudio(1);
  want.resize(got.size());
  // Silence where the failed read's new sectors were (26 to 44), the disc's audio elsewhere.
  const std::size_t from = 26 * 2352, to = 45 * 2352;
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + from, want.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + from, got.begin() + to, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(got.begin() + to, got.end(), want.begin() + to));
}

// Sectors 5 to 7 (openExtraction's end is exclusive) still come back as one 10-sector chunk,
// followed by done.
TEST(CdManager, ARangeShorterThanTenSectorsStillReadsTen) {
  CdMachine m;
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  std::vector<std::uint8_t> chunk(cd.openExtraction(5, 8));
  std::size_t length = 0;
  EXPECT_EQ(cd.readChunk(chunk.data(), length), virelo::kCdOk);
  EXPECT_EQ(length, 10u * 2352);
  EXPECT_EQ(cd.readChunk(chunk.data(), length), virelo::kCdExtractionDone);
  cd.closeExtraction();
}

TEST(CdManager, PlayingATrackNotOnTheDiscSendsNothing) {
  CdMachine m;
  CdManager cd;
  ASSERT_EQ(cd.initCd(), virelo::kCdOk);
  ASSERT_EQ(cd.readToc(), virelo::kCdOk);
  // Track 9 is not on this three-track disc, so nothing is sent to the drive.
  EXPECT_EQ(cd.playTrack(9), virelo::kCdError);
  ASSERT_EQ(cd.playTrack(2), virelo::kCdOk);
  EXPECT_EQ(cd.audioStatus(), virelo::kAudioPlaying);
  std::uint32_t relative = 0, absolute = 0;
  ASSERT_EQ(cd.playPosition(relative, absolute), virelo::kCdOk);
  EXPECT_GE(absolute, 150u);
  EXPECT_EQ(cd.pauseAudio(true), virelo::kCdOk);
  EXPECT_EQ(cd.audioStatus(), virelo::kAudioPaused);
  EXPECT_EQ(cd.stopAudio(), virelo::kCdOk);
  EXPECT_EQ(cd.audioStatus(), virelo::kAudioNoStatus);
}

// MatchOverlap returns the byte offset just past where the pattern is found in chunk. Sector 6's
// bytes give 7 × 2352.
TEST(OverlapMatch, FindsTheLastSectorAgainOrCountsAJitterError) {
  std::vector<std::uint8_t> chunk(26 * 2352);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  std::vector<std::uint8_t> pattern(chunk.begin() + 6 * 2352, chunk.begin() + 7 * 2352);
  virelo::OverlapMatch m = virelo::MatchOverlap(pattern.data(), chunk.data(), chunk.size());
  EXPECT_TRUE(m.matched);
  EXPECT_EQ(m.offset, 7u * 2352);
  // Shifted by 100 samples later.
  std::vector<std::uint8_t> late(chunk.begin() + 6 * 2352 + 400, chunk.begin() + 7 * 2352 + 400);
  m = virelo::MatchOverlap(late.data(), chunk.data(), chunk.size());
  // 400 bytes is 100 stereo samples of 4 bytes, so the offset moves by 400.
  EXPECT_EQ(m.offset, 7u * 2352 + 400);
  std::vector<std::uint8_t> absent(2352, 0x55);
  m = virelo::MatchOverlap(absent.data(), chunk.data(), chunk.size());
  EXPECT_FALSE(m.matched);
  // With no match, the expected offset is (14 × 2352 − 2352) / 2, which is 15288.
  EXPECT_EQ(m.offset, (14u * 2352 - 2352) / 2);
}

}  // namespace
