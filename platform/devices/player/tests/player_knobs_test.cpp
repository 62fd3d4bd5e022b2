// The player's fault knobs, seen as the updater sees them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/devices/player/tests/player_fixture.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/win/files.h"
#include "platform/win/ioctl.h"
#include "platform/win/last_error.h"
#include "platform/win/volumes.h"

namespace {

using kltest::PassThrough;
using kltest::VendorCdb;
using Bytes = std::vector<std::uint8_t>;

// Returns -1 unless the sense has at least 14 bytes and byte 2 is exactly 0x09, the
// vendor-specific sense key; otherwise the code is byte 12 high and byte 13 low, so bytes 0x04 and
// 0x01 give 0x0401.
int vendorCode(const kltest::PassThroughResult& r) {
  if (r.sense.size() < 14 || r.sense[2] != 0x09) return -1;
  return (r.sense[12] << 8) | r.sense[13];
}

class PlayerKnobs : public ::testing::Test {
 protected:
  // player is declared before volume, so it is built first and volume's initializer can open it;
  // SetUp stops the test if that open failed.
  kltest::PlayerMachine player;
  win::HANDLE volume = player.openVolume();
  void SetUp() override { ASSERT_NE(volume, win::INVALID_HANDLE_VALUE); }
  void TearDown() override { win::CloseHandle(volume); }
};

TEST_F(PlayerKnobs, UnreadableTableAndUnusableMedia) {
  player.knob("table-unreadable", "1");
  auto table = PassThrough(volume, VendorCdb({0xC0, 0x05, 10}), 112);
  ASSERT_TRUE(table.ok);
  // Status 2 is CHECK CONDITION, and the knob's vendor code comes back in the sense bytes.
  EXPECT_EQ(table.status, 2);
  EXPECT_EQ(vendorCode(table), devices::kVendorTableUnreadable);
  player.knob("media-unusable", "1");
  auto usable = PassThrough(volume, VendorCdb({0xC0, 0x02, 9}), 1);
  ASSERT_EQ(usable.data.size(), 1u);
  // With media-unusable set, the one-byte answer to this command is 0.
  EXPECT_EQ(usable.data[0], 0);
  player.knob("table-unreadable", "0");
  EXPECT_EQ(PassThrough(volume, VendorCdb({0xC0, 0x05, 10}), 112).status, 0);
}

TEST_F(PlayerKnobs, VendorSenseForAllOrOneCommand) {
  // A bare code applies to every vendor command, while the standard INQUIRY below, with its
  // 96-byte allocation length, still succeeds.
  player.knob("vendor-sense", "0x0401");
  auto chip = PassThrough(volume, VendorCdb({0xC0, 0x30}), 2);
  EXPECT_EQ(vendorCode(chip), 0x0401);
  EXPECT_EQ(PassThrough(volume, {0x12, 0, 0, 0, 0x60, 0}, 96).status, 0);  // standard commands go on
  // The code:byte form limits the sense to one command: the 0x30 command now succeeds and the 0x23
  // write with a 2048-byte payload fails.
  player.knob("vendor-sense", "0x0812:0x23");
  EXPECT_EQ(PassThrough(volume, VendorCdb({0xC0, 0x30}), 2).status, 0);
  auto write = PassThrough(volume, VendorCdb({0xC1, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0, Bytes(2048, 1));
  EXPECT_EQ(vendorCode(write), 0x0812);
  player.knob("vendor-sense", "off");
  EXPECT_EQ(PassThrough(volume, VendorCdb({0xC0, 0x30}), 2).status, 0);
}

TEST_F(PlayerKnobs, WriteFailuresLeaveTheImageAlone) {
  std::string before = kltest::ReadHostFile(player.imageOf(0));
  player.knob("write-fail", "1");
  auto w = PassThrough(volume, VendorCdb({0xC1, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0, Bytes(2048, 0x77));
  EXPECT_EQ(w.status, 2);
  // Sense key 0x03 is a medium error and additional sense code 0x0C a write error; the drive 0
  // image must still match its earlier contents.
  ASSERT_GE(w.sense.size(), 13u);
  EXPECT_EQ(w.sense[2], 0x03);
  EXPECT_EQ(w.sense[12], 0x0C);
  EXPECT_EQ(kltest::ReadHostFile(player.imageOf(0)), before);
  Bytes sector(512, 0x11);
  win::DWORD done = 0;
  // A plain sector write through the volume handle fails as well, with ERROR_WRITE_FAULT.
  EXPECT_FALSE(win::WriteFile(volume, sector.data(), 512, &done, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_WRITE_FAULT);
}

TEST_F(PlayerKnobs, CorruptedReadBack) {
  player.knob("corrupt-readback", "1");
  // This is READ(10) of one block at LBA 0: against drive 1's image, only the first byte is
  // flipped by XOR 1 and the other 511 match.
  auto r = PassThrough(volume, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 512);
  std::string image = kltest::ReadHostFile(player.imageOf(1));
  ASSERT_EQ(r.data.size(), 512u);
  EXPECT_EQ(r.data[0], static_cast<std::uint8_t>(image[0]) ^ 1);
  EXPECT_EQ(std::memcmp(r.data.data() + 1, image.data() + 1, 511), 0);
}

TEST_F(PlayerKnobs, SlowPlayerReportsItsLatency) {
  player.knob("delay-ms", "250");
  devices::ScsiCommand c;
  c.cdb = {0, 0, 0, 0, 0, 0};
  // The command runs straight on the player, so the outcome carries the knob's latency; six zero
  // CDB bytes form TEST UNIT READY.
  devices::ScsiOutcome o = devices::VirtualPlayer::At(player.playerFolder())->execute(c);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.latencyMs, 250u);
}

TEST_F(PlayerKnobs, VanishingInTheMiddleAndComingBack) {
  char letter = player.letter();
  // Two commands succeed and the third finds the player gone; the drive's bit in the
  // GetLogicalDrives mask (bit 4 for E) clears and new opens fail.
  player.knob("vanish-after", "2");
  EXPECT_TRUE(PassThrough(volume, {0, 0, 0, 0, 0, 0}, 0).ok);
  EXPECT_TRUE(PassThrough(volume, {0, 0, 0, 0, 0, 0}, 0).ok);
  auto gone = PassThrough(volume, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 512);
  EXPECT_FALSE(gone.ok);
  EXPECT_EQ(gone.error, win::ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(win::GetLogicalDrives() & (1u << (letter - 'A')));
  EXPECT_EQ(player.openVolume(), win::INVALID_HANDLE_VALUE);
  // Clearing the vanished flag brings the letter back, and the handle opened before the vanish
  // serves commands again.
  player.knob("vanished", "0");
  EXPECT_TRUE(win::GetLogicalDrives() & (1u << (letter - 'A')));
  EXPECT_TRUE(PassThrough(volume, {0, 0, 0, 0, 0, 0}, 0).ok);  // the old handle works again
}

TEST_F(PlayerKnobs, RefusedLock) {
  player.knob("lock-fail", "1");
  win::DWORD returned = 0;
  EXPECT_FALSE(win::DeviceIoControl(volume, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

TEST(PlayerKnobValues, BadValuesAreRefusedAndGoodOnesRoundTrip) {
  struct Case {
    const char* name;
    const char* value;
    bool ok;
  };
  // The bad values include codes above 0xFFFF, command bytes above 0xFF, negative or too large
  // delays, a non-numeric count and an unknown name.
  const Case cases[] = {
      {"write-fail", "2", false},         {"write-fail", "on", true},        {"vendor-sense", "0x10000", false},
      {"vendor-sense", "0x12:0x100", false}, {"vendor-sense", "0x1234:0x13", true}, {"delay-ms", "-1", false},
      {"delay-ms", "9999999", false},     {"vanish-after", "x", false},       {"vanish-after", "0", true},
      {"no-such-knob", "1", false},       {"recovery-delay", "100", true},
  };
  for (const Case& c : cases) {
    // Fresh knobs for each case keep one case's setting from affecting the next; a refused value
    // must also leave an error text.
    devices::PlayerKnobs k;
    std::string error;
    EXPECT_EQ(devices::SetKnob(k, c.name, c.value, &error), c.ok) << c.name << " " << c.value;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    devices::PlayerKnobs again;
    // Good values must round-trip: feeding KnobValues of k into new knobs through SetKnob must
    // yield the same list.
    for (const auto& [name, value] : devices::KnobValues(k)) ASSERT_TRUE(devices::SetKnob(again, name, value, nullptr));
    EXPECT_EQ(devices::KnobValues(again), devices::KnobValues(k)) << c.name;
  }
}

}  // namespace
