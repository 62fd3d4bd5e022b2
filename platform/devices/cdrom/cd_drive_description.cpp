/*
 * Reads and writes a virtual CD drive's device.ini and turns the fault knobs to and from text.
 * `SetCdKnob` checks and sets one knob by name; reading uses it for each key under [Knobs], and
 * `CdKnobValues` gives the text that writing puts back. So a written file reads back to the same
 * knobs. Writing goes through a temporary file that is renamed over device.ini.
 */
#include "platform/devices/cdrom/cd_drive_description.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/win/ini_document.h"

namespace devices {
namespace {

bool parseUnsigned(const std::string& text, std::uint64_t limit, std::uint64_t& out) {
  // Rejects signs and leading blanks, which strtoull would otherwise accept ("-1" would wrap to a
  // huge value).
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // errno catches overflow, `*end` catches trailing text ("12x"), and `limit` bounds the rest.
  if (errno || *end || v > limit) return false;
  out = v;
  return true;
}

bool parseRanges(const std::string& text, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
  out.clear();
  // "off" and the empty text both mean no failing sectors.
  if (text == "off" || text.empty()) return true;
  std::stringstream ss(text);
  std::string item;
  // "1200,1300-1310" gives (1200, 1200) and (1300, 1310); an empty item, as in "1200,,5", fails.
  while (std::getline(ss, item, ',')) {
    std::size_t dash = item.find('-');
    std::uint64_t first = 0, last = 0;
    // With no dash, `substr(0, npos)` is the whole item, a single sector.
    if (!parseUnsigned(item.substr(0, dash), 0xFFFFFF, first)) return false;
    last = first;
    if (dash != std::string::npos && (!parseUnsigned(item.substr(dash + 1), 0xFFFFFF, last) || last < first))
      return false;
    out.emplace_back(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
  }
  return !out.empty();
}

const char* stateName(CdPlayState s) {
  switch (s) {
    case CdPlayState::Playing: return "playing";
    case CdPlayState::Paused: return "paused";
    case CdPlayState::Stopped: return "stopped";
    case CdPlayState::Error: return "error";
    // Idle and any other value are written as "idle".
    default: return "idle";
  }
}

CdPlayState stateNamed(const std::string& s) {
  if (s == "playing") return CdPlayState::Playing;
  if (s == "paused") return CdPlayState::Paused;
  if (s == "stopped") return CdPlayState::Stopped;
  if (s == "error") return CdPlayState::Error;
  // An unknown or missing name reads as Idle.
  return CdPlayState::Idle;
}

std::uint64_t numberOr(const win::IniDocument& ini, const char* section, const char* key, std::uint64_t fallback) {
  std::uint64_t v = 0;
  // A missing key gives "", which fails and yields `fallback`. The limit is the largest int64, so
  // StartedAt is never negative after its cast.
  return parseUnsigned(ini.value(section, key).value_or(""), 0x7FFFFFFFFFFFFFFFull, v) ? v : fallback;
}

}  // namespace

const std::vector<std::string>& CdKnobNames() {
  // Reading and writing go through the knobs in this order.
  static const std::vector<std::string> names = {"jitter", "read-errors", "delay-ms", "not-ready"};
  return names;
}

bool SetCdKnob(CdKnobs& k, const std::string& name, const std::string& value, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::uint64_t n = 0;
  if (name == "jitter") {
    // On a failed value, `jitter`, `delayMs` and `notReady` keep their old values.
    if (!parseUnsigned(value, 2000, n)) return fail("jitter takes a number of samples from 0 to 2000");
    k.jitter = static_cast<std::uint32_t>(n);
  } else if (name == "read-errors") {
    if (!parseRanges(value, k.readErrors)) return fail("read-errors takes sectors such as 1200,1300-1310, or off");
  } else if (name == "delay-ms") {
    if (!parseUnsigned(value, 600000, n)) return fail("delay-ms takes milliseconds from 0 to 600000");
    k.delayMs = static_cast<std::uint32_t>(n);
  } else if (name == "not-ready") {
    // Only exactly "0" or "1"; "true" or " 1" fail.
    if (value != "0" && value != "1") return fail("not-ready takes 0 or 1");
    k.notReady = value == "1";
  } else {
    return fail("unknown knob " + name);
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> CdKnobValues(const CdKnobs& k) {
  std::string errors;
  for (const auto& [first, last] : k.readErrors) {
    if (!errors.empty()) errors += ',';
    errors += std::to_string(first);
    if (last != first) errors += "-" + std::to_string(last);
  }
  // An empty list is written as "off", which `parseRanges` reads back as empty.
  return {{"jitter", std::to_string(k.jitter)},
          {"read-errors", errors.empty() ? "off" : errors},
          {"delay-ms", std::to_string(k.delayMs)},
          {"not-ready", k.notReady ? "1" : "0"}};
}

bool ReadCdDriveDescription(const std::string& folder, CdDriveDescription& out, std::string* error) {
  std::ifstream in(folder + "/device.ini", std::ios::binary);
  if (!in) {
    if (error) *error = "no device.ini in " + folder;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  win::IniDocument ini;
  ini.parse(ss.str());
  // A missing Kind reads as "", so the folder is refused.
  if (ini.value("Device", "Kind").value_or("") != "cdrom") {
    if (error) *error = folder + " is not a CD drive";
    return false;
  }
  // Starting from the defaults, a key that is absent keeps its default.
  CdDriveDescription d;
  d.vendor = ini.value("Device", "Vendor").value_or(d.vendor);
  d.product = ini.value("Device", "Product").value_or(d.product);
  d.revision = ini.value("Device", "Revision").value_or(d.revision);
  std::string letter = ini.value("Device", "Letter").value_or("");
  // Only a single upper-case letter counts; "d" or "DE" leave the drive without a letter (0).
  if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') d.letter = letter[0];
  d.disc = ini.value("Device", "Disc").value_or("");
  // Any Tray value but "open" means closed, and any Locked value but "1" means unlocked.
  d.trayOpen = ini.value("Device", "Tray").value_or("closed") == "open";
  d.locked = ini.value("Device", "Locked").value_or("0") == "1";
  d.play = stateNamed(ini.value("Play", "State").value_or("idle"));
  // Only the low 32 bits are kept: 4294967297 reads as 1.
  d.playStart = static_cast<std::uint32_t>(numberOr(ini, "Play", "Start", 0) & 0xFFFFFFFF);
  d.playEnd = static_cast<std::uint32_t>(numberOr(ini, "Play", "End", 0) & 0xFFFFFFFF);
  d.pausedAt = static_cast<std::uint32_t>(numberOr(ini, "Play", "PausedAt", 0) & 0xFFFFFFFF);
  d.startedAt = static_cast<std::int64_t>(numberOr(ini, "Play", "StartedAt", 0));
  for (const std::string& name : CdKnobNames())
    if (auto v = ini.value("Knobs", name)) SetCdKnob(d.knobs, name, *v, nullptr);
  out = std::move(d);
  return true;
}

bool WriteCdDriveDescription(const std::string& folder, const CdDriveDescription& d) {
  // A missing letter (0) is written as an empty `Letter=`, which reads back as 0.
  std::string letter = d.letter ? std::string(1, d.letter) : std::string();
  std::ostringstream o;
  o << "[Device]\r\nKind=cdrom\r\nVendor=" << d.vendor << "\r\nProduct=" << d.product << "\r\nRevision=" << d.revision
    << "\r\nLetter=" << letter << "\r\nDisc=" << d.disc << "\r\nTray=" << (d.trayOpen ? "open" : "closed")
    << "\r\nLocked=" << (d.locked ? 1 : 0) << "\r\n";
  o << "\r\n[Play]\r\nState=" << stateName(d.play) << "\r\nStart=" << d.playStart << "\r\nEnd=" << d.playEnd
    << "\r\nStartedAt=" << d.startedAt << "\r\nPausedAt=" << d.pausedAt << "\r\n";
  // The [Volume] section is only written for a drive with a letter.
  if (d.letter)
    o << "\r\n[Volume]\r\nLetter=" << letter << "\r\nFolder=" << kCdVolumeFolder << "\r\nType=cdrom\r\nCapacity=0\r\n";
  o << "\r\n[Knobs]\r\n";
  for (const auto& [name, value] : CdKnobValues(d.knobs)) o << name << "=" << value << "\r\n";
  std::string file = folder + "/device.ini";
  std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << o.str();
    out.flush();
    // A failed write returns before the rename, so device.ini is left as it was.
    if (!out) return false;
  }
  // The rename replaces device.ini with the new text; false when the rename fails.
  return std::rename(temp.c_str(), file.c_str()) == 0;
}

}  // namespace devices
