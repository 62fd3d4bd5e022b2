/*
 * Reads and writes the program's settings as binary registry values under kSettingsKey in
 * HKEY_CURRENT_USER. Every value is a run of little-endian 32-bit words: getWord and putWord
 * convert them, readExact opens the key and rejects any value whose size differs, and writeBinary
 * creates the key if needed before storing. The XDATA reader clamps each word to its range, the
 * placement reader takes its 44 bytes as stored, and column widths carry their own count ahead of
 * the widths.
 */
#include "music/core/settings_store.h"

#include <array>
#include <string>

#include "platform/win/registry.h"

namespace virelo {
namespace {

const char* valueName(PlacementSlot slot) { return slot == PlacementSlot::List ? "LIST" : "PLAYER"; }

// Little-endian whatever the machine: the bytes 01 02 00 00 give 0x0201.
std::uint32_t getWord(const win::BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putWord(win::BYTE* p, std::uint32_t v) {
  p[0] = static_cast<win::BYTE>(v);
  p[1] = static_cast<win::BYTE>(v >> 8);
  p[2] = static_cast<win::BYTE>(v >> 16);
  p[3] = static_cast<win::BYTE>(v >> 24);
}

// A value of exactly N bytes, or nothing.
template <std::size_t N>
std::optional<std::array<win::BYTE, N>> readExact(const char* name) {
  win::HKEY key = nullptr;
  // A missing key reads the same as a missing value.
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, kSettingsKey, 0, win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return std::nullopt;
  std::array<win::BYTE, N> bytes{};
  win::DWORD size = static_cast<win::DWORD>(N);
  win::LONG rc = win::RegQueryValueExA(key, name, nullptr, nullptr, bytes.data(), &size);
  // The key is closed before the result is checked, on every path after a successful open.
  win::RegCloseKey(key);
  // A longer value answers ERROR_MORE_DATA, a shorter one a smaller size.
  if (rc != win::ERROR_SUCCESS || size != N) return std::nullopt;
  return bytes;
}

bool writeBinary(const char* name, const win::BYTE* data, win::DWORD size) {
  win::HKEY key = nullptr;
  // Creating rather than opening lets a write succeed when the key does not exist yet.
  if (win::RegCreateKeyExA(win::HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                           win::KEY_WRITE, nullptr, &key, nullptr) != win::ERROR_SUCCESS)
    return false;
  win::LONG rc = win::RegSetValueExA(key, name, 0, win::REG_BINARY, data, size);
  win::RegCloseKey(key);
  return rc == win::ERROR_SUCCESS;
}

std::uint32_t inRange(std::uint32_t value, std::uint32_t highest, std::uint32_t fallback) {
  // For example, repeatMode 5 with highest 2 becomes the fallback.
  return value <= highest ? value : fallback;
}

}  // namespace

std::optional<XData> ReadXData() {
  auto bytes = readExact<kXDataSize>("XDATA");
  if (!bytes) return std::nullopt;
  const win::BYTE* p = bytes->data();
  // The fallbacks are XData's member initialisers.
  const XData defaults;
  XData data;
  data.windowMode = inRange(p[0], 1, defaults.windowMode);  // the other three bytes of word 0 are not read
  // A stored word of 20 is past 15 and gives the default 8.
  data.volumeStep = inRange(getWord(p + 4), 15, defaults.volumeStep);
  data.repeatMode = inRange(getWord(p + 8), 2, defaults.repeatMode);
  data.shuffle = inRange(getWord(p + 12), 1, defaults.shuffle);
  data.autoPlayLyrics = inRange(getWord(p + 16), 1, defaults.autoPlayLyrics);
  data.autoDownloadLyrics = inRange(getWord(p + 20), 1, defaults.autoDownloadLyrics);
  return data;
}

bool WriteXData(const XData& data) {
  std::array<win::BYTE, kXDataSize> bytes{};
  // windowMode is written as a full word, though only its low byte is read back.
  putWord(bytes.data(), data.windowMode);
  putWord(bytes.data() + 4, data.volumeStep);
  putWord(bytes.data() + 8, data.repeatMode);
  putWord(bytes.data() + 12, data.shuffle);
  putWord(bytes.data() + 16, data.autoPlayLyrics);
  putWord(bytes.data() + 20, data.autoDownloadLyrics);
  return writeBinary("XDATA", bytes.data(), kXDataSize);
}

std::optional<win::WINDOWPLACEMENT> ReadPlacement(PlacementSlot slot) {
  auto bytes = readExact<kPlacementSize>(valueName(slot));
  if (!bytes) return std::nullopt;
  const win::BYTE* p = bytes->data();
  // Signed fields are stored as their two's-complement words, so a position of -8 round-trips
  // through 0xFFFFFFF8.
  auto s = [&](std::size_t at) { return static_cast<win::LONG>(getWord(p + at)); };
  win::WINDOWPLACEMENT wp{};
  // Each field is taken as stored; only the value's total size was checked.
  wp.length = getWord(p);
  wp.flags = getWord(p + 4);
  wp.showCmd = getWord(p + 8);
  wp.ptMinPosition = {s(12), s(16)};
  wp.ptMaxPosition = {s(20), s(24)};
  wp.rcNormalPosition = {s(28), s(32), s(36), s(40)};
  return wp;
}

bool WritePlacement(PlacementSlot slot, const win::WINDOWPLACEMENT& wp) {
  std::array<win::BYTE, kPlacementSize> bytes{};
  win::BYTE* p = bytes.data();
  // Casting a negative LONG to a 32-bit unsigned word keeps its bits, so ReadPlacement gets the
  // same value back.
  auto u = [](win::LONG v) { return static_cast<std::uint32_t>(v); };
  putWord(p, wp.length);
  putWord(p + 4, wp.flags);
  putWord(p + 8, wp.showCmd);
  putWord(p + 12, u(wp.ptMinPosition.x));
  putWord(p + 16, u(wp.ptMinPosition.y));
  putWord(p + 20, u(wp.ptMaxPosition.x));
  putWord(p + 24, u(wp.ptMaxPosition.y));
  putWord(p + 28, u(wp.rcNormalPosition.left));
  putWord(p + 32, u(wp.rcNormalPosition.top));
  putWord(p + 36, u(wp.rcNormalPosition.right));
  putWord(p + 40, u(wp.rcNormalPosition.bottom));
  return writeBinary(valueName(slot), p, kPlacementSize);
}

std::optional<std::vector<int>> ReadColumnWidths(int controlId, int columns) {
  constexpr int kMostColumns = 16;
  constexpr std::uint32_t kWidestColumn = 10000;
  // A count that is not positive or is above 16 is refused before the registry is touched; this
  // also caps the buffer at 17 words.
  if (columns <= 0 || columns > kMostColumns) return std::nullopt;
  std::string name = std::to_string(controlId);
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, kSettingsKey, 0, win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return std::nullopt;
  // One count word plus one word per column: 5 columns need 24 bytes.
  std::vector<win::BYTE> bytes(static_cast<std::size_t>(columns + 1) * 4);
  win::DWORD size = static_cast<win::DWORD>(bytes.size());
  win::LONG rc = win::RegQueryValueExA(key, name.c_str(), nullptr, nullptr, bytes.data(), &size);
  win::RegCloseKey(key);
  // The stored count must equal the caller's count, so widths saved for a different number of
  // columns are not used.
  if (rc != win::ERROR_SUCCESS || size != bytes.size() || getWord(bytes.data()) != static_cast<std::uint32_t>(columns))
    return std::nullopt;
  std::vector<int> widths;
  for (int c = 0; c < columns; ++c) {
    std::uint32_t width = getWord(bytes.data() + 4 * (c + 1));
    // A single width above 10000 rejects the whole value, not just that column.
    if (width > kWidestColumn) return std::nullopt;
    widths.push_back(static_cast<int>(width));
  }
  return widths;
}

bool WriteColumnWidths(int controlId, const std::vector<int>& widths) {
  // Any count is written; ReadColumnWidths later refuses counts above 16.
  std::vector<win::BYTE> bytes((widths.size() + 1) * 4);
  putWord(bytes.data(), static_cast<std::uint32_t>(widths.size()));
  // A negative width is stored as its bit pattern, which reads back above kWidestColumn, so the
  // whole value is then refused on read.
  for (std::size_t c = 0; c < widths.size(); ++c) putWord(bytes.data() + 4 * (c + 1), static_cast<std::uint32_t>(widths[c]));
  return writeBinary(std::to_string(controlId).c_str(), bytes.data(), static_cast<win::DWORD>(bytes.size()));
}

win::WINDOWPLACEMENT PlacementForStorage(win::WINDOWPLACEMENT placement) {
  // Only a minimised window is changed; every other show state passes through.
  if (placement.showCmd == static_cast<win::UINT>(win::SW_SHOWMINIMIZED))
    placement.showCmd = static_cast<win::UINT>(
        (placement.flags & win::WPF_RESTORETOMAXIMIZED) ? win::SW_SHOWMAXIMIZED : win::SW_RESTORE);
  return placement;
}

}  // namespace virelo
