/*
 * Converts a player folder's device.ini to and from a PlayerDescription. Reading parses the whole
 * file with IniDocument and checks Kind. It takes each [Device] key, using the struct's defaults
 * for missing ones, applies the knobs through SetKnob and keeps each Drive section that passes
 * readDrive. Writing rebuilds the complete text, including a [Volume] section derived from the
 * rest, and replaces the file through a temporary one.
 */
#include "platform/devices/player/player_description.h"


#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/win/ini_document.h"

namespace devices {
namespace {

std::optional<std::uint64_t> number(const win::IniDocument& ini, const std::string& section, const char* key) {
  auto text = ini.value(section, key);
  // Missing, empty and negative values count as absent; without the '-' check, strtoull would wrap
  // -1 to its largest value.
  if (!text || text->empty() || (*text)[0] == '-') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  // Base 0 reads the 0x hex that hex() writes, and reads a leading 0 as octal, so 010 is 8.
  // Overflow and trailing text fail through errno and end.
  unsigned long long v = std::strtoull(text->c_str(), &end, 0);
  if (errno || *end) return std::nullopt;
  return v;
}

bool plainFileName(const std::string& name) {
  // Only letters, digits, dot, dash and underscore, at most 64 characters, and never . or .., so a
  // File value holds no path separator.
  if (name.empty() || name == "." || name == ".." || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  return true;
}

std::optional<LogicalDrive> readDrive(const win::IniDocument& ini, const std::string& section) {
  LogicalDrive d;
  auto num = number(ini, section, "Number");
  auto type = number(ini, section, "Type");
  auto tag = number(ini, section, "Tag");
  auto size = number(ini, section, "Size");
  auto sector = number(ini, section, "SectorSize");
  if (!num || !type || !tag || !size || !sector || *num > 255 || *type > 255 || *tag > 255) return std::nullopt;
  // x & (x - 1) is zero only for powers of two: 2048 & 2047 is 0 and passes, while 1536 & 1535 is
  // 1024 and fails. Size must then be a whole number of sectors.
  if (*sector < 512 || *sector > 65536 || (*sector & (*sector - 1)) || *size % *sector) return std::nullopt;
  d.number = static_cast<std::uint8_t>(*num);
  d.type = static_cast<std::uint8_t>(*type);
  d.tag = static_cast<std::uint8_t>(*tag);
  d.size = *size;
  d.sectorSize = static_cast<std::uint32_t>(*sector);
  // A missing or malformed version becomes 0.0.0 rather than dropping the drive.
  d.componentVersion = ParseVersion(ini.value(section, "ComponentVersion").value_or("")).value_or(DriveVersion{});
  d.productVersion = ParseVersion(ini.value(section, "ProductVersion").value_or("")).value_or(DriveVersion{});
  d.file = ini.value(section, "File").value_or("");
  if (!plainFileName(d.file)) return std::nullopt;
  return d;
}

std::string hex(unsigned v, int digits) {
  char buf[16];
  // The digit count is a minimum: hex(3, 4) gives 0x0003 and hex(0x1ab, 2) gives 0x1ab.
  std::snprintf(buf, sizeof buf, "0x%0*x", digits, v);
  return buf;
}

}  // namespace

std::string FormatVersion(const DriveVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

std::string FormatVersionPadded(const DriveVersion& v) {
  char buf[24];
  // Each part gets at least three digits, with leading zeros: 1.2.30 gives 001.002.030.
  std::snprintf(buf, sizeof buf, "%03u.%03u.%03u", v.major, v.minor, v.revision);
  return buf;
}

std::optional<DriveVersion> ParseVersion(const std::string& text) {
  unsigned long parts[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 6) ++end;
    parts[i] = std::stoul(text.substr(at, end - at));
    if (parts[i] > 0xFFFF) return std::nullopt;
    at = end;
    if (i < 2) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
  }
  if (at != text.size()) return std::nullopt;
  return DriveVersion{static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                      static_cast<std::uint16_t>(parts[2])};
}

bool ReadPlayerDescription(const std::string& folder, PlayerDescription& out, std::string* error) {
  std::ifstream in(folder + "/device.ini", std::ios::binary);
  if (!in) {
    if (error) *error = "no device.ini in " + folder;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  win::IniDocument ini;
  ini.parse(ss.str());
  if (ini.value("Device", "Kind").value_or("") != "player") {
    if (error) *error = folder + " is not a player";
    return false;
  }
  PlayerDescription d;
  // Any Mode other than recovery, including none, means mass storage.
  d.mode = ini.value("Device", "Mode").value_or("msc") == "recovery" ? PlayerMode::Recovery : PlayerMode::MassStorage;
  d.vendor = ini.value("Device", "Vendor").value_or(d.vendor);
  d.product = ini.value("Device", "Product").value_or(d.product);
  d.revision = ini.value("Device", "Revision").value_or(d.revision);
  d.chipRevision = static_cast<std::uint16_t>(number(ini, "Device", "ChipRevision").value_or(d.chipRevision));
  d.capacity = number(ini, "Device", "Capacity").value_or(0);
  std::string letter = ini.value("Device", "Letter").value_or("");
  if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') d.letter = letter[0];
  // A single ASCII letter is stored upper-case; anything else leaves letter at 0, meaning none.
  if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z') d.letter = static_cast<char>(letter[0] - 32);
  d.vanished = number(ini, "Device", "Vanished").value_or(0) != 0;
  // Masking the top bit keeps the cast to int64 from going negative.
  d.appearsAt = static_cast<std::int64_t>(number(ini, "Device", "AppearsAt").value_or(0) & 0x7FFFFFFFFFFFFFFFull);
  ReadUsbIdentity(ini, d.usb);
  for (const std::string& name : KnobNames())
    if (auto v = ini.value("Knobs", name)) SetKnob(d.knobs, name, *v, nullptr);
  // Sections are read as Drive 0, Drive 1 and so on. The scan stops at the first missing number,
  // so a gap hides every later section, while an invalid section is only skipped.
  for (std::size_t i = 0; i < kMaxLogicalDrives; ++i) {
    std::string section = "Drive " + std::to_string(i);
    if (!ini.hasSection(section)) break;
    if (auto drive = readDrive(ini, section)) d.drives.push_back(*drive);
  }
  out = std::move(d);
  return true;
}

bool WritePlayerDescription(const std::string& folder, const PlayerDescription& d) {
  std::ostringstream o;
  o << "[Device]\r\nKind=player\r\nMode=" << (d.mode == PlayerMode::Recovery ? "recovery" : "msc")
    << "\r\nVendor=" << d.vendor << "\r\nProduct=" << d.product << "\r\nRevision=" << d.revision
    << "\r\nChipRevision=" << hex(d.chipRevision, 4) << "\r\nCapacity=" << d.capacity
    << "\r\nLetter=" << (d.letter ? std::string(1, d.letter) : std::string()) << "\r\nVanished=" << (d.vanished ? 1 : 0)
    << "\r\nAppearsAt=" << d.appearsAt << "\r\n";
  // Volume is written only for a present mass-storage player with a letter. Its capacity is the
  // first data drive's size, or 0 without one.
  if (d.mode == PlayerMode::MassStorage && !d.vanished && d.letter) {
    const LogicalDrive* data = DataDrive(d);
    o << "\r\n[Volume]\r\nLetter=" << d.letter << "\r\nFolder=" << kPlayerDataFolder
      << "\r\nType=removable\r\nCapacity=" << (data ? data->size : 0) << "\r\nAppearsAt=" << d.appearsAt << "\r\n";
  }
  o << UsbIdentitySection(d.usb);
  o << "\r\n[Knobs]\r\n";
  for (const auto& [name, value] : KnobValues(d.knobs)) o << name << "=" << value << "\r\n";
  // At most kMaxLogicalDrives sections, the same limit the reader uses.
  for (std::size_t i = 0; i < d.drives.size() && i < kMaxLogicalDrives; ++i) {
    const LogicalDrive& v = d.drives[i];
    o << "\r\n[Drive " << i << "]\r\nNumber=" << unsigned(v.number) << "\r\nType=" << unsigned(v.type)
      << "\r\nTag=" << hex(v.tag, 2) << "\r\nSize=" << v.size << "\r\nSectorSize=" << v.sectorSize
      << "\r\nComponentVersion=" << FormatVersion(v.componentVersion)
      << "\r\nProductVersion=" << FormatVersion(v.productVersion) << "\r\nFile=" << v.file << "\r\n";
  }
  std::string file = folder + "/device.ini";
  std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << o.str();
    out.flush();
    // Checked after the flush, so a failed write returns false and device.ini stays untouched.
    if (!out) return false;
  }
  return std::rename(temp.c_str(), file.c_str()) == 0;
}

const LogicalDrive* DriveNumbered(const PlayerDescription& d, std::uint8_t number) {
  for (const LogicalDrive& v : d.drives)
    if (v.number == number) return &v;
  return nullptr;
}

const LogicalDrive* DataDrive(const PlayerDescription& d) {
  for (const LogicalDrive& v : d.drives)
    if (v.type == kDataDriveType) return &v;
  return nullptr;
}

std::int64_t HostClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace devices
