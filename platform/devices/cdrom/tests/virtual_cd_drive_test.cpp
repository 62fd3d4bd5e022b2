// The virtual CD drive through its drive letter's pass-through, as the
// ASPI layer's NT mode reaches it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>

#include "platform/devices/big_endian.h"
#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/cdrom/virtual_cd_drive.h"
#include "platform/devices/player/tests/player_fixture.h"
#include "platform/win/files.h"
#include "platform/win/ioctl.h"
#include "platform/win/registry.h"
#include "platform/win/system.h"

namespace {

using devices::ReadBigEndian;
using kltest::PassThrough;

// Gives each test a temporary machine built from the "xp" profile at timeScale_. It also makes a
// disc with tracks of 1, 2 and 1 s plus a data track, a virtual CD drive on letter F:, and an open
// handle to \\.\F: that every command goes through.
class CdDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // timeScale_ is read here, so a subclass constructor that changes it takes effect before the
    // machine is built.
    machine_ = std::make_unique<kltest::TempMachine>(kltest::MachineFor("xp", timeScale_));
    std::string error;
    // Resulting layout: track 1 at LBA 0, track 2 at 75, track 3 at 225, the data track at 11550
    // (300 sectors), and the lead-out at 11850.
    auto disc = devices::MakeDisc(machine_->folder() + "/disc", {1.0, 2.0, 1.0}, true, &error);
    ASSERT_TRUE(disc) << error;
    discFile_ = *disc;
    auto folder = devices::AddVirtualCdDrive(discFile_, 'F', &error);
    ASSERT_TRUE(folder) << error;
    // At returns the same shared drive object for a given folder, so changes made through drive_
    // are seen by the drive serving the handle.
    drive_ = devices::VirtualCdDrive::At(*folder);
    handle_ = win::CreateFileA("\\\\.\\F:", win::GENERIC_READ | win::GENERIC_WRITE,
                               win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle_, win::INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (handle_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle_);
  }
  // Sets one drive knob by rewriting the drive's description through update. A knob that SetCdKnob
  // rejects fails the test.
  void knob(const std::string& name, const std::string& value) {
    std::string error;
    ASSERT_TRUE(drive_->update([&](devices::CdDriveDescription& d) {
      ASSERT_TRUE(devices::SetCdKnob(d.knobs, name, value, &error)) << error;
    }));
  }
  kltest::PassThroughResult run(std::vector<std::uint8_t> cdb, std::size_t in = 0) {
    return PassThrough(handle_, cdb, in);
  }
  // Builds a 12-byte READ CD: LBA in bytes 2-5, count in bytes 7-8, and 0xF8 in byte 9, which
  // includes the user-data bit the drive requires. The expected reply is count × 2352 bytes.
  std::vector<std::uint8_t> readCd(std::uint32_t lba, std::uint32_t count) {
    std::vector<std::uint8_t> cdb(12, 0);
    cdb[0] = 0xBE;
    devices::WriteBigEndian(cdb.data() + 2, 4, lba);
    devices::WriteBigEndian(cdb.data() + 7, 2, count);
    cdb[9] = 0xF8;
    auto r = run(cdb, count * 2352);
    EXPECT_EQ(r.status, 0) << "READ CD at " << lba;
    return r.data;
  }
  // The bytes of a track's WAV file from a sample on.
  std::vector<std::uint8_t> wavBytes(int track, std::int64_t firstSample, std::size_t samples) {
    char name[32];
    std::snprintf(name, sizeof name, "/disc/track%02d.wav", track);
    SF_INFO info{};
    SNDFILE* f = sf_open((machine_->folder() + name).c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr);
    std::vector<short> s(samples * 2, 0);
    sf_seek(f, firstSample, SEEK_SET);
    sf_readf_short(f, s.data(), static_cast<sf_count_t>(samples));
    sf_close(f);
    std::vector<std::uint8_t> out(samples * 4);
    std::memcpy(out.data(), s.data(), out.size());
    return out;
  }
  // Sends READ SUB-CHANNEL with the SubQ bit and format 1 (current position) and an allocation of
  // 48. It returns the audio status from byte 1 and the absolute LBA from bytes 8-11, since the
  // MSF bit is clear.
  std::uint8_t audioStatus(std::uint32_t* at = nullptr) {
    auto r = run({0x42, 0, 0x40, 1, 0, 0, 0, 0, 48, 0}, 48);
    EXPECT_EQ(r.status, 0);
    // A reply shorter than 16 bytes carries no position, so 0 is returned.
    if (r.data.size() < 16) return 0;
    if (at) *at = static_cast<std::uint32_t>(ReadBigEndian(r.data.data() + 8, 4));
    return r.data[1];
  }

  // At 0.02, machine time runs fifty times faster than host time.
  double timeScale_ = 0.02;
  std::unique_ptr<kltest::TempMachine> machine_;
  std::string discFile_;
  std::shared_ptr<devices::VirtualCdDrive> drive_;
  win::HANDLE handle_ = win::INVALID_HANDLE_VALUE;
};

// Each case first restores the disc, closes the tray and clears the knobs, so no case inherits the
// previous one's state. The expected values are sense key 2 (not ready) with 0x3A/2 for an open
// tray, 0x3A/1 for no disc, and 0x04/1 while becoming ready.
TEST_F(CdDriveTest, TestUnitReadyTellsTheTrayStates) {
  struct Case {
    const char* what;
    std::function<void(devices::CdDriveDescription&)> set;
    std::uint8_t key, asc, ascq;
  } cases[] = {
      {"ready", [](devices::CdDriveDescription&) {}, 0, 0, 0},
      {"tray open", [](devices::CdDriveDescription& d) { d.trayOpen = true; }, 2, 0x3A, 2},
      {"no disc", [](devices::CdDriveDescription& d) { d.disc.clear(); }, 2, 0x3A, 1},
      {"becoming ready", [](devices::CdDriveDescription& d) { d.knobs.notReady = true; }, 2, 0x04, 1},
  };
  for (const Case& c : cases) {
    std::string disc = discFile_;
    ASSERT_TRUE(drive_->update([&](devices::CdDriveDescription& d) {
      d.disc = disc;
      d.trayOpen = false;
      d.knobs = {};
      c.set(d);
    }));
    auto r = run({0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(r.ok) << c.what;
    if (c.key == 0) {
      EXPECT_EQ(r.status, 0) << c.what;
      continue;
    }
    ASSERT_EQ(r.status, 2) << c.what;
    // Fixed sense data must reach byte 13 to hold both ASC (byte 12) and ASCQ (byte 13). The sense
    // key is the low nibble of byte 2.
    ASSERT_GE(r.sense.size(), 14u) << c.what;
    EXPECT_EQ(r.sense[2] & 0x0F, c.key) << c.what;
    EXPECT_EQ(r.sense[12], c.asc) << c.what;
    EXPECT_EQ(r.sense[13], c.ascq) << c.what;
  }
}

// READ TOC format 0 from track 1 with an allocation of 2048 returns a 4-byte header and five
// 8-byte descriptors: three audio tracks, the data track and the lead-out. The length field
// excludes itself, giving 2 + 40.
TEST_F(CdDriveTest, TableOfContentsGivesTracksDataTrackAndLeadOut) {
  auto r = run({0x43, 0, 0, 0, 0, 0, 1, 0x08, 0, 0}, 2048);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.data.size(), 2u + 2 + 5 * 8);
  EXPECT_EQ(ReadBigEndian(r.data.data(), 2), 2u + 5 * 8);
  EXPECT_EQ(r.data[2], 1);
  EXPECT_EQ(r.data[3], 4);
  struct Entry {
    std::uint8_t control, number;
    std::uint32_t lba;
  } expected[] = {{0x10, 1, 0}, {0x10, 2, 75}, {0x10, 3, 225}, {0x14, 4, 300 + 11250}, {0x10, 0xAA, 11550 + 300}};
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t* e = r.data.data() + 4 + 8 * i;
    EXPECT_EQ(e[1], expected[i].control) << i;
    EXPECT_EQ(e[2], expected[i].number) << i;
    EXPECT_EQ(ReadBigEndian(e + 4, 4), expected[i].lba) << i;
  }
  // In minutes, seconds and frames, track 2 starts at 00:03:00.
  auto msf = run({0x43, 0x02, 0, 0, 0, 0, 2, 0x08, 0, 0}, 2048);
  ASSERT_EQ(msf.status, 0);
  EXPECT_EQ(msf.data[4 + 2], 2);
  EXPECT_EQ(msf.data[4 + 5], 0);
  EXPECT_EQ(msf.data[4 + 6], 3);
  EXPECT_EQ(msf.data[4 + 7], 0);
}

TEST_F(CdDriveTest, ReadCdAnswersTheTrackAudioShiftedByTheJitterKnob) {
  // LBA 75 is track 2's first sector, and LBA 100 is 25 sectors (25 × 588 samples) into it.
  EXPECT_EQ(readCd(75, 26), wavBytes(2, 0, 26 * 588));
  EXPECT_EQ(readCd(100, 26), wavBytes(2, 25 * 588, 26 * 588));

  // With jitter 300, a read is shifted by up to 300 samples either way, except when it starts at a
  // track start or ends at the lead-out.
  knob("jitter", "300");
  EXPECT_EQ(readCd(75, 26), wavBytes(2, 0, 26 * 588)) << "a read at a track's start lands exactly";
  int shifted = 0;
  for (int i = 0; i < 8; ++i) {
    std::vector<std::uint8_t> got = readCd(100, 26);
    // Find the shift within the knob's reach.
    std::vector<std::uint8_t> around = wavBytes(2, 25 * 588 - 300, 26 * 588 + 600);
    bool found = false;
    for (int s = -300; s <= 300 && !found; ++s) {
      if (std::memcmp(got.data(), around.data() + 4 * (s + 300), got.size()) == 0) {
        found = true;
        shifted += s != 0;
      }
    }
    EXPECT_TRUE(found) << "read " << i;
  }
  // With 601 possible shifts, at least one of the eight reads is expected to move.
  EXPECT_GT(shifted, 0);

  // The bad read covers sectors 100-125, which include 110, so it gets sense key 3 with ASC 0x11.
  // The read at 120 covers 120-145 and touches no listed sector.
  knob("read-errors", "110,200-201");
  auto bad = run({0xBE, 0, 0, 0, 0, 100, 0, 0, 26, 0xF8, 0, 0}, 26 * 2352);
  EXPECT_EQ(bad.status, 2);
  ASSERT_GE(bad.sense.size(), 14u);
  EXPECT_EQ(bad.sense[2] & 0x0F, 3);
  EXPECT_EQ(bad.sense[12], 0x11);
  EXPECT_EQ(run({0xBE, 0, 0, 0, 0, 120, 0, 0, 26, 0xF8, 0, 0}, 26 * 2352).status, 0);
}

TEST_F(CdDriveTest, ReadCdRefusesTheDataTrackAsAudioAndThePastLeadOut) {
  // Sector type 1 (bits 2-4 of byte 1) asks for audio only, so a sector on the data track is
  // refused.
  auto data = run({0xBE, 0x04, 0, 0, 0x2D, 0x1E, 0, 0, 1, 0xF8, 0, 0}, 2352);  // LBA 11550, CD-DA only
  EXPECT_EQ(data.status, 2);
  EXPECT_EQ(data.sense[12], 0x64);
  // The lead-out address is the first sector past the readable range.
  auto past = run({0xBE, 0, 0, 0, 0x2E, 0x4A, 0, 0, 1, 0xF8, 0, 0}, 2352);  // LBA 11850, the lead-out
  EXPECT_EQ(past.status, 2);
  EXPECT_EQ(past.sense[12], 0x21);
}

// Plays run on the machine's clock at its real pace here, so that the seconds of a play are
// seconds of this computer too and a busy computer cannot end a play before the test pauses it.
class CdDrivePlayTest : public CdDriveTest {
 protected:
  // Set in the constructor because SetUp, which reads timeScale_, runs afterwards.
  CdDrivePlayTest() { timeScale_ = 1.0; }
};

TEST_F(CdDrivePlayTest, PlayAdvancesOnTheMachineClockAndPausesResumesStops) {
  // Before any play, the status is 0x15 (no status).
  EXPECT_EQ(audioStatus(), 0x15);
  // The three audio tracks whole (4 s): the position is watched until it has moved on, then
  // the play is paused long before its end.
  ASSERT_EQ(run({0xA5, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x2C, 0, 0}).status, 0);
  std::uint32_t at = 0;
  std::uint8_t status = 0;
  for (int tries = 0; tries < 400; ++tries) {
    status = audioStatus(&at);
    if (status != 0x11 || at >= 15) break;
    win::Sleep(10);
  }
  ASSERT_EQ(status, 0x11);
  ASSERT_GE(at, 15u) << "the position follows the machine's clock";

  // PAUSE/RESUME with bit 0 of byte 8 clear pauses. The position must then stay the same across
  // half a second, and setting the bit resumes play.
  ASSERT_EQ(run({0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}).status, 0);
  std::uint32_t held = 0, later = 0;
  EXPECT_EQ(audioStatus(&held), 0x12);
  win::Sleep(500);
  EXPECT_EQ(audioStatus(&later), 0x12);
  EXPECT_EQ(held, later);
  ASSERT_EQ(run({0x4B, 0, 0, 0, 0, 0, 0, 0, 1, 0}).status, 0);
  EXPECT_EQ(audioStatus(), 0x11);

  // With the start and eject bits both clear, START STOP stops play, and status falls back to
  // 0x15.
  ASSERT_EQ(run({0x1B, 1, 0, 0, 0, 0}).status, 0);  // stop
  EXPECT_EQ(audioStatus(), 0x15);

  // Ten sectors last about 133 ms, so after a second the play has ended. The first query reports
  // 0x13 and also moves the drive to Stopped.
  ASSERT_EQ(run({0xA5, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0}).status, 0);
  win::Sleep(1000);
  EXPECT_EQ(audioStatus(), 0x13) << "a finished play is completed, once";
  EXPECT_EQ(audioStatus(), 0x15);
  EXPECT_EQ(run({0x4B, 0, 0, 0, 0, 0, 0, 0, 1, 0}).status, 2) << "nothing to resume";
}

// PREVENT ALLOW with bit 0 set locks the tray, and an eject (byte 4 = 0x02) is then refused with
// ASC 0x53. After unlocking, eject opens the tray and byte 4 = 0x03 closes it again.
TEST_F(CdDriveTest, ALockedTrayStaysShutUntilAllowed) {
  ASSERT_EQ(run({0x1E, 0, 0, 0, 1, 0}).status, 0);
  auto refused = run({0x1B, 0, 0, 0, 0x02, 0});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.sense[12], 0x53);
  ASSERT_EQ(run({0x1E, 0, 0, 0, 0, 0}).status, 0);
  ASSERT_EQ(run({0x1B, 0, 0, 0, 0x02, 0}).status, 0);
  EXPECT_EQ(run({0, 0, 0, 0, 0, 0}).sense[13], 2) << "tray open";
  ASSERT_EQ(run({0x1B, 0, 0, 0, 0x03, 0}).status, 0);
  EXPECT_EQ(run({0, 0, 0, 0, 0, 0}).status, 0);
}

// Checks the INQUIRY device type (5), the vendor and product fields (bytes 8-31), and the registry
// device-map entry under the SCSI port that IOCTL_SCSI_GET_ADDRESS reports.
TEST_F(CdDriveTest, TheDriveIsACdRomOnTheMachinesScsiMap) {
  win::SCSI_ADDRESS a{};
  win::DWORD returned = 0;
  ASSERT_TRUE(win::DeviceIoControl(handle_, win::IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &a, sizeof a, &returned, nullptr));
  auto inquiry = run({0x12, 0, 0, 0, 36, 0}, 36);
  ASSERT_EQ(inquiry.data.size(), 36u);
  EXPECT_EQ(inquiry.data[0], 5);
  EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 32), "KL570VRTCD-ROM DRIVE    ");
  std::string key = "Hardware\\DeviceMap\\Scsi\\Scsi Port " + std::to_string(a.PortNumber) +
                    "\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0";
  char type[64] = {};
  win::DWORD size = sizeof type;
  win::HKEY k = nullptr;
  ASSERT_EQ(win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, key.c_str(), 0, win::KEY_READ, &k), win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegQueryValueExA(k, "Type", nullptr, nullptr, reinterpret_cast<win::BYTE*>(type), &size),
            win::ERROR_SUCCESS);
  win::RegCloseKey(k);
  EXPECT_STREQ(type, "CdRomPeripheral");
}

}  // namespace
