/*
 * Converts between the disc.ini text form and DiscDescription, and builds test discs whose audio
 * is a generated tone. ReadDiscDescription parses the text with win::IniDocument. It checks
 * LeadOut and each track's Start, and resolves relative Audio paths against the disc file's
 * folder. WriteDiscDescription emits the same keys to a ".new" file and renames it over the
 * target. MakeDisc lays the tracks back to back, renders each one to a WAV file through
 * writeToneFile (which takes every sample from ToneSample), and then writes disc.ini through
 * WriteDiscDescription.
 */
#include "platform/devices/cdrom/disc_description.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/ini_document.h"

namespace devices {
namespace {

namespace fs = std::filesystem;

// Reads an unsigned integer key. It yields nullopt for a missing or empty value, a leading '-',
// overflow, or trailing characters. Base 0 lets strtoull accept decimal, 0x hex or leading-0
// octal, so "0x10" gives 16 and "010" gives 8. The '-' test is needed because strtoull would
// otherwise wrap "-1" to a huge unsigned value.
std::optional<std::uint64_t> number(const win::IniDocument& ini, const std::string& section, const char* key) {
  auto text = ini.value(section, key);
  if (!text || text->empty() || (*text)[0] == '-') return std::nullopt;
  char* end = nullptr;
  // errno is cleared first, so an error left by an earlier call cannot reject a good value here.
  errno = 0;
  unsigned long long v = std::strtoull(text->c_str(), &end, 0);
  // A non-zero *end means text followed the digits, as in "12abc", and the value is refused.
  if (errno || *end) return std::nullopt;
  return v;
}

// A track's generated tone as a 44,100 Hz 16-bit stereo WAV file.
bool writeToneFile(const std::string& path, double hz, std::uint8_t track, std::uint64_t samples) {
  // For writing, libsndfile needs the sample rate, channel count and format set before sf_open.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  // Holds 4096 interleaved stereo frames (left then right), so memory stays fixed however long the
  // track is.
  std::vector<short> block(2 * 4096);
  bool ok = true;
  for (std::uint64_t at = 0; at < samples && ok;) {
    // The last chunk is shorter. For example, 44100 samples give ten chunks of 4096 (40960) and
    // then one of 3140.
    std::uint64_t n = std::min<std::uint64_t>(4096, samples - at);
    for (std::uint64_t i = 0; i < n; ++i)
      for (int ch = 0; ch < 2; ++ch) block[2 * i + ch] = ToneSample(hz, track, at + i, ch);
    // sf_writef_short counts frames, not shorts. A short write ends the loop, but the file is
    // still closed below.
    ok = sf_writef_short(file, block.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
    at += n;
  }
  // sf_close runs even after a failed write, so the handle is always released. The result is true
  // only if both the writes and the close succeeded.
  return sf_close(file) == 0 && ok;
}

}  // namespace

// Tracks are appended in the order sectionNames returns them, and only from sections whose name
// begins with "Track ". On any failure the reason goes to *error when it is given, and the
// function returns nullopt.
std::optional<DiscDescription> ReadDiscDescription(const std::string& file, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<DiscDescription> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read the disc file " + file);
  std::stringstream ss;
  ss << in.rdbuf();
  win::IniDocument ini;
  ini.parse(ss.str());
  if (!ini.hasSection("Disc")) return fail(file + " has no [Disc] section");
  DiscDescription d;
  auto leadOut = number(ini, "Disc", "LeadOut");
  // LeadOut must fit in 24 bits, that is, at most 16777215.
  if (!leadOut || *leadOut > 0xFFFFFFu) return fail(file + ": LeadOut must be a sector address");
  d.leadOut = static_cast<std::uint32_t>(*leadOut);
  fs::path folder = fs::path(file).parent_path();
  for (const std::string& section : ini.sectionNames()) {
    if (section.rfind("Track ", 0) != 0) continue;
    // The count is checked before a track is added, so exactly kMaxDiscEntries tracks are accepted
    // and one more fails.
    if (d.tracks.size() == kMaxDiscEntries) return fail(file + " has more than " + std::to_string(kMaxDiscEntries) + " tracks");
    DiscTrack t;
    // strtoul stops at the first non-digit, so "Track 7a" gives 7 and "Track x" gives 0. This
    // value is used only when the section has no Number key.
    auto own = std::strtoul(section.c_str() + 6, nullptr, 10);
    auto num = number(ini, section, "Number");
    auto control = number(ini, section, "Control");
    auto start = number(ini, section, "Start");
    if (!start || *start > 0xFFFFFFu) return fail(file + ": [" + section + "] needs a Start address");
    // Only the low 8 bits are kept, so Number=300 becomes 44.
    t.number = static_cast<std::uint8_t>(num.value_or(own) & 0xFF);
    // Only the low nibble survives, so Control=0x14 becomes 4.
    t.control = static_cast<std::uint8_t>(control.value_or(0) & 0x0F);
    t.start = static_cast<std::uint32_t>(*start);
    if (auto audio = ini.value(section, "Audio"); audio && !audio->empty())
      t.audioFile = fs::path(*audio).is_absolute() ? *audio : (folder / *audio).string();
    // strtod has no end check here, so "440Hz" gives 440 and "abc" gives 0.
    if (auto tone = ini.value(section, "Tone"); tone && !tone->empty()) t.toneHz = std::strtod(tone->c_str(), nullptr);
    // The negated comparison also turns NaN into 0. Values at or above 22050 (half the 44,100 Hz
    // rate) likewise become 0, meaning no tone.
    if (!(t.toneHz >= 0 && t.toneHz < 22050)) t.toneHz = 0;
    d.tracks.push_back(std::move(t));
  }
  return d;
}

// Uses CRLF line endings. Sections are numbered by position (i + 1) whatever t.number is, and
// Number is written explicitly, so reading the file back restores the same numbers.
bool WriteDiscDescription(const std::string& file, const DiscDescription& d) {
  std::ostringstream o;
  o << "[Disc]\r\nLeadOut=" << d.leadOut << "\r\n";
  for (std::size_t i = 0; i < d.tracks.size(); ++i) {
    const DiscTrack& t = d.tracks[i];
    o << "\r\n[Track " << i + 1 << "]\r\nNumber=" << unsigned(t.number) << "\r\nControl=" << unsigned(t.control)
      << "\r\nStart=" << t.start << "\r\n";
    if (!t.audioFile.empty()) o << "Audio=" << t.audioFile << "\r\n";
    if (t.toneHz > 0) o << "Tone=" << t.toneHz << "\r\n";
  }
  // The target is replaced only after the whole text has been written and flushed into the ".new"
  // file.
  std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << o.str();
    out.flush();
    // Checking the stream after flush catches write errors before the rename.
    if (!out) return false;
  }
  return std::rename(temp.c_str(), file.c_str()) == 0;
}

// The phase is 2π·hz·index/44100, and the right channel is offset by π/3. The amplitude is 9000
// plus noise in -32..31, so the result stays within 9031 in magnitude. At index 0 on the left
// channel, sin is 0 and the sample is the noise alone.
std::int16_t ToneSample(double hz, std::uint8_t track, std::uint64_t index, int channel) {
  constexpr double kPi = 3.14159265358979323846;
  double phase = 2 * kPi * hz * static_cast<double>(index) / 44100.0 + (channel ? kPi / 3 : 0);
  // A faint noise that depends on the position, so that no window of the
  // audio equals another.
  std::uint64_t x = index * 0x9E3779B97F4A7C15ull + track * 0xBF58476D1CE4E5B9ull + static_cast<std::uint64_t>(channel);
  // These xor-shift and multiply steps spread the bits of the combined value, so neighbouring
  // indices get unrelated noise.
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  // The low 6 bits give 0..63, and subtracting 32 gives -32..31.
  int noise = static_cast<int>(x & 0x3F) - 32;
  return static_cast<std::int16_t>(std::lround(9000 * std::sin(phase)) + noise);
}

// Returns the path of the written disc.ini. On failure it returns nullopt, with the reason in
// *error when error is given.
std::optional<std::string> MakeDisc(const std::string& folderText, const std::vector<double>& seconds, bool dataTrack,
                                    std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The negated range test also rejects NaN durations.
  if (seconds.empty() || seconds.size() > 99) return fail("a disc holds 1 to 99 audio tracks");
  for (double s : seconds)
    if (!(s >= 0.2 && s <= 4800)) return fail("a track lasts from 0.2 to 4800 seconds");
  // Made absolute so that the returned disc.ini path does not depend on the current directory.
  fs::path folder = fs::absolute(folderText);
  std::error_code ec;
  // An existing folder is not an error. Only a failure reported through ec stops the build.
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());
  DiscDescription d;
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    DiscTrack t;
    t.number = static_cast<std::uint8_t>(i + 1);
    t.start = at;
    // Durations are rounded to whole sectors: 1.0 s gives 75, 0.2 s gives 15, and 4800 s gives
    // 360000.
    auto sectors = static_cast<std::uint32_t>(std::lround(seconds[i] * kCdSectorsPerSecond));
    char name[32];
    std::snprintf(name, sizeof name, "track%02u.wav", static_cast<unsigned>(i + 1));
    // Pitch rises one semitone per track from 220 Hz and cycles every 24 tracks. Track 1 is 220
    // Hz, track 13 is 440 Hz, and track 25 is 220 Hz again.
    double hz = 220.0 * std::pow(2.0, static_cast<double>(i % 24) / 12.0);
    // 588 stereo samples per sector make 75 sectors exactly 44100 samples, which is one second.
    if (!writeToneFile((folder / name).string(), hz, t.number, std::uint64_t{sectors} * kCdSamplesPerSector))
      return fail("cannot write " + (folder / name).string());
    // Only the plain name is stored, so disc.ini refers to the WAV files relative to its own
    // folder. ReadDiscDescription resolves them against that folder.
    t.audioFile = name;
    d.tracks.push_back(t);
    at += sectors;
  }
  if (dataTrack) {
    DiscTrack t;
    t.number = static_cast<std::uint8_t>(seconds.size() + 1);
    t.control = 4;
    // For durations 1, 2 and 1 s the audio ends at 300, so the data track starts at 11550 and the
    // lead-out falls at 11850.
    t.start = at + 11250;
    d.tracks.push_back(t);
    at = t.start + 300;
  }
  // The lead-out is the first sector after the last track.
  d.leadOut = at;
  std::string file = (folder / "disc.ini").string();
  if (!WriteDiscDescription(file, d)) return fail("cannot write " + file);
  return file;
}

}  // namespace devices
