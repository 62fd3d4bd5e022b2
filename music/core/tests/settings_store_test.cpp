/*
 * Checks the settings store against the registry key HKEY_CURRENT_USER\SOFTWARE\VIRELO, where each
 * setting is one REG_BINARY value. The helpers write raw bytes with putValue and read them back
 * with getValue. Each test can thus check the exact stored layout, built by words as little-endian
 * 32-bit words, and confirm that values of the wrong size, count or range are refused or reset.
 * Tests that touch the registry create a TempMachine first, and loops create one per pass where a
 * pass must not see an earlier pass's value.
 */
#include "music/core/settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "platform/win/registry.h"

namespace virelo {
namespace {

// An ASSERT in a void helper returns from the helper only, and the calling test goes on.
void putValue(const char* name, const std::vector<win::BYTE>& bytes) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, "SOFTWARE\\VIRELO", 0, nullptr, 0, win::KEY_WRITE, nullptr,
                                 &key, nullptr),
            win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegSetValueExA(key, name, 0, win::REG_BINARY, bytes.data(), static_cast<win::DWORD>(bytes.size())),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
}

// Returns an empty vector when the key or value is missing, or when the value exceeds the 256-byte
// buffer, since the query then fails. Otherwise the buffer is trimmed to the stored size.
std::vector<win::BYTE> getValue(const char* name, win::DWORD* type = nullptr) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, "SOFTWARE\\VIRELO", 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return {};
  std::vector<win::BYTE> bytes(256);
  win::DWORD size = static_cast<win::DWORD>(bytes.size());
  win::LONG rc = win::RegQueryValueExA(key, name, nullptr, type, bytes.data(), &size);
  win::RegCloseKey(key);
  if (rc != win::ERROR_SUCCESS) return {};
  bytes.resize(size);
  return bytes;
}

// Each value becomes four bytes, low byte first: 0x01020304 becomes 04 03 02 01.
std::vector<win::BYTE> words(std::initializer_list<std::uint32_t> values) {
  std::vector<win::BYTE> bytes;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<win::BYTE>(v >> (8 * i)));
  return bytes;
}

TEST(SettingsStore, AbsentValuesAreNotRead) {
  kltest::TempMachine machine;
  EXPECT_FALSE(ReadXData());
  EXPECT_FALSE(ReadPlacement(PlacementSlot::List));
  EXPECT_FALSE(ReadPlacement(PlacementSlot::Player));
}

TEST(SettingsStore, DefaultsAreLibraryWindowVolume8NoRepeatNoShuffleLyricsOn) {
  EXPECT_EQ(XData{}, (XData{0, 8, 0, 0, 1, 1}));
}

// Only 24 bytes, six words, are accepted. Truncated or zero-padded copies of a valid value are
// absent, while the exact value reads back.
TEST(SettingsStore, XDataOfAnyOtherLengthThan24IsAbsent) {
  std::vector<win::BYTE> valid = words({1, 3, 2, 1, 0, 0});
  for (std::size_t length : {0u, 4u, 23u, 25u, 28u, 44u}) {
    kltest::TempMachine machine;
    std::vector<win::BYTE> bytes = valid;
    bytes.resize(length, 0);
    putValue("XDATA", bytes);
    EXPECT_FALSE(ReadXData()) << length;
  }
  kltest::TempMachine machine;
  putValue("XDATA", valid);
  EXPECT_EQ(ReadXData(), (XData{1, 3, 2, 1, 0, 0}));
}

TEST(SettingsStore, XDataIsWrittenAsSixLittleEndianWords) {
  kltest::TempMachine machine;
  ASSERT_TRUE(WriteXData(XData{1, 15, 2, 1, 0, 1}));
  win::DWORD type = 0;
  EXPECT_EQ(getValue("XDATA", &type), words({1, 15, 2, 1, 0, 1}));
  EXPECT_EQ(type, win::REG_BINARY);
}

// Only the low byte counts: 0xABCDEF01 gives window mode 1.
TEST(SettingsStore, WindowModeIsTheLowByteOfWordZero) {
  kltest::TempMachine machine;
  putValue("XDATA", words({0xABCDEF01u, 8, 0, 0, 1, 1}));
  ASSERT_TRUE(ReadXData());
  EXPECT_EQ(ReadXData()->windowMode, 1u);
}

// Each word out of range falls back to its own default. The second value shows that 1 in the first
// word and zero in all others are in range.
TEST(SettingsStore, StoredWordsOutOfRangeTakeTheirDefault) {
  kltest::TempMachine machine;
  putValue("XDATA", words({2, 16, 3, 2, 7, 0xFFFFFFFFu}));
  EXPECT_EQ(ReadXData(), XData{});
  putValue("XDATA", words({1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadXData(), (XData{1, 0, 0, 0, 0, 0}));
}

win::WINDOWPLACEMENT samplePlacement() {
  win::WINDOWPLACEMENT wp{};
  wp.length = 44;
  wp.flags = win::WPF_RESTORETOMAXIMIZED;
  wp.showCmd = 3;
  wp.ptMinPosition = {-1, -32000};
  wp.ptMaxPosition = {-4, -4};
  wp.rcNormalPosition = {100, 120, 900, 720};
  return wp;
}

bool samePlacement(const win::WINDOWPLACEMENT& a, const win::WINDOWPLACEMENT& b) {
  return a.length == b.length && a.flags == b.flags && a.showCmd == b.showCmd &&
         a.ptMinPosition.x == b.ptMinPosition.x && a.ptMinPosition.y == b.ptMinPosition.y &&
         a.ptMaxPosition.x == b.ptMaxPosition.x && a.ptMaxPosition.y == b.ptMaxPosition.y &&
         a.rcNormalPosition.left == b.rcNormalPosition.left && a.rcNormalPosition.top == b.rcNormalPosition.top &&
         a.rcNormalPosition.right == b.rcNormalPosition.right &&
         a.rcNormalPosition.bottom == b.rcNormalPosition.bottom;
}

// Eleven words: length, flags and showCmd, then the two points and the rectangle.
// WPF_RESTORETOMAXIMIZED is stored as 2, and negative coordinates in two's complement, -4 as
// 0xFFFFFFFC. The slots go under LIST and PLAYER, and writing one leaves the other as it was.
TEST(SettingsStore, PlacementsAreStoredAs44BytesUnderTheirOwnNames) {
  kltest::TempMachine machine;
  win::WINDOWPLACEMENT list = samplePlacement();
  ASSERT_TRUE(WritePlacement(PlacementSlot::List, list));
  EXPECT_EQ(getValue("LIST"), words({44, 2, 3, 0xFFFFFFFFu, static_cast<std::uint32_t>(-32000), 0xFFFFFFFCu,
                                     0xFFFFFFFCu, 100, 120, 900, 720}));
  EXPECT_FALSE(ReadPlacement(PlacementSlot::Player));
  auto read = ReadPlacement(PlacementSlot::List);
  ASSERT_TRUE(read);
  EXPECT_TRUE(samePlacement(*read, list));

  win::WINDOWPLACEMENT player = list;
  player.showCmd = 1;
  player.rcNormalPosition = {10, 10, 325, 74};
  ASSERT_TRUE(WritePlacement(PlacementSlot::Player, player));
  EXPECT_TRUE(samePlacement(*ReadPlacement(PlacementSlot::Player), player));
  EXPECT_TRUE(samePlacement(*ReadPlacement(PlacementSlot::List), list));
}

// Any size other than 44 bytes is absent, even one byte off.
TEST(SettingsStore, PlacementOfAnyOtherLengthThan44IsAbsent) {
  for (std::size_t length : {24u, 43u, 45u}) {
    kltest::TempMachine machine;
    putValue("PLAYER", std::vector<win::BYTE>(length, 1));
    EXPECT_FALSE(ReadPlacement(PlacementSlot::Player)) << length;
  }
}

// A minimised window (showCmd 2) is stored as 9, or as 3 when its flags include
// WPF_RESTORETOMAXIMIZED; 0x3 counts because it has that bit. Any other showCmd and every other
// field are kept.
TEST(SettingsStore, MinimisedPlacementIsStoredRestoredOrMaximised) {
  struct Case {
    win::UINT flags, showCmd, stored;
  };
  const Case cases[] = {
      {0, 2, 9}, {win::WPF_RESTORETOMAXIMIZED, 2, 3}, {0x3, 2, 3}, {0, 1, 1}, {win::WPF_RESTORETOMAXIMIZED, 3, 3},
      {0, 3, 3}, {win::WPF_RESTORETOMAXIMIZED, 1, 1},
  };
  for (const Case& c : cases) {
    win::WINDOWPLACEMENT wp = samplePlacement();
    wp.flags = c.flags;
    wp.showCmd = c.showCmd;
    win::WINDOWPLACEMENT stored = PlacementForStorage(wp);
    EXPECT_EQ(stored.showCmd, c.stored) << c.flags << " " << c.showCmd;
    wp.showCmd = c.stored;
    EXPECT_TRUE(samePlacement(stored, wp));
  }
}

// Widths are stored under the list's number in decimal, as a count followed by one word per width.
// ReadColumnWidths takes the count the list expects. It refuses a mismatched count, a size that
// disagrees with the count, and a width of 0xFFFFFFFF.
TEST(SettingsStore, ColumnWidthsAreACountAndOneWordPerColumn) {
  kltest::TempMachine machine;
  ASSERT_TRUE(WriteColumnWidths(1118, {180, 60, 80, 80}));
  win::DWORD type = 0;
  EXPECT_EQ(getValue("1118", &type), words({4, 180, 60, 80, 80}));
  EXPECT_EQ(type, static_cast<win::DWORD>(win::REG_BINARY));
  EXPECT_EQ(ReadColumnWidths(1118, 4), (std::vector<int>{180, 60, 80, 80}));
  // Applied only when size and count match the list's columns.
  struct Case {
    std::vector<win::BYTE> bytes;
    const char* why;
  } refused[] = {
      {words({6, 1, 2, 3, 4, 5}), "a count that is not the list's"},
      {words({5, 1, 2, 3, 4}), "too short for its count"},
      {words({5, 1, 2, 3, 4, 5, 6}), "longer than count and widths"},
      {words({5, 1, 2, 0xFFFFFFFF, 4, 5}), "a width no column has"},
  };
  for (const Case& c : refused) {
    putValue("1105", c.bytes);
    EXPECT_FALSE(ReadColumnWidths(1105, 5)) << c.why;
  }
}

}  // namespace
}  // namespace virelo
