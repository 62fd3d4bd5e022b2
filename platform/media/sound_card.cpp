/*
 * Keeps the card's state. On a simulated machine it lives in devices/audio/device.ini under the
 * machine's folder and is parsed again on every call; on the host only the wave volume exists,
 * kept by host_output. Each setter on a simulated machine reads the whole card, changes one value
 * and writes it all back through WriteSoundCard. The mixer flag decides whether the volume setters
 * and getters do anything.
 */
#include "platform/media/sound_card.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/media/host_output.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/ini_document.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Null on the host: the current machine counts as simulated only when this cast succeeds.
const sim::SimulatedMachine* simulated() {
  return dynamic_cast<const sim::SimulatedMachine*>(&win::CurrentMachine());
}

fs::path cardFile(const sim::SimulatedMachine& machine) {
  return fs::path(machine.folder()) / "devices" / "audio" / "device.ini";
}

// Accepts an unsigned number up to the limit in decimal, in hex with 0x, or in octal with a
// leading 0. A sign, trailing text, an empty or absent value or overflow gives nullopt, and the
// caller keeps its default. For example, "0xA4FF" with a limit of 0xFFFF gives 42239.
std::optional<std::uint32_t> parseNumber(const std::optional<std::string>& text, std::uint32_t limit) {
  if (!text || text->empty() || (*text)[0] == '-' || (*text)[0] == '+') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text->c_str(), &end, 0);
  if (errno || *end || v > limit) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

SoundCardState readCard(const sim::SimulatedMachine& machine) {
  SoundCardState card;
  std::ifstream in(cardFile(machine), std::ios::binary);
  // A missing or unreadable file gives the defaults: a mixer, both volumes at full, and no
  // recording.
  if (!in) return card;
  std::stringstream bytes;
  bytes << in.rdbuf();
  win::IniDocument ini;
  ini.parse(bytes.str());
  // Only 0 or 1 is accepted for Mixer.
  if (auto mixer = parseNumber(ini.value("Device", "Mixer"), 1)) card.mixer = *mixer != 0;
  if (auto wave = parseNumber(ini.value("Mixer", "Wave"), 0xFFFFFFFFu)) card.waveVolume = *wave;
  if (auto cd = parseNumber(ini.value("Mixer", "CdAudio"), 0xFFFF)) card.cdAudioVolume = static_cast<std::uint16_t>(*cd);
  card.recordTo = ini.value("Sink", "Record").value_or("");
  return card;
}

std::string hex(std::uint32_t v, int digits) {
  char text[16];
  // Zero-padded uppercase hex: 0xA4FF with 8 digits becomes 0x0000A4FF.
  std::snprintf(text, sizeof text, "0x%0*X", digits, v);
  return text;
}

}  // namespace

SoundCardState CurrentSoundCard() {
  if (const sim::SimulatedMachine* machine = simulated()) return readCard(*machine);
  // On the host, mixer stays true and recordTo stays empty.
  SoundCardState card;
  card.waveVolume = HostOutputVolume();
  return card;
}

bool WriteSoundCard(const SoundCardState& card) {
  const sim::SimulatedMachine* machine = simulated();
  if (!machine) return false;
  fs::path file = cardFile(*machine);
  std::error_code ec;
  // A failure to create the folder is ignored here; it shows when the temporary file cannot be
  // written.
  fs::create_directories(file.parent_path(), ec);
  std::ostringstream o;
  o << "[Device]\r\nKind=soundcard\r\nMixer=" << (card.mixer ? 1 : 0) << "\r\n\r\n[Mixer]\r\nWave="
    << hex(card.waveVolume, 8) << "\r\nCdAudio=" << hex(card.cdAudioVolume, 4) << "\r\n\r\n[Sink]\r\nRecord="
    << card.recordTo << "\r\n";
  fs::path temp = file;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << o.str();
    out.flush();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), file.c_str()) == 0;
}

bool SetWaveOutVolume(std::uint32_t volume) {
  if (const sim::SimulatedMachine* machine = simulated()) {
    SoundCardState card = readCard(*machine);
    if (!card.mixer) return false;
    card.waveVolume = volume;
    return WriteSoundCard(card);
  }
  // The host has no mixer check; the volume goes to every graph that follows it.
  SetHostOutputVolume(volume);
  return true;
}

std::optional<std::uint32_t> WaveOutVolume() {
  SoundCardState card = CurrentSoundCard();
  if (!card.mixer) return std::nullopt;
  return card.waveVolume;
}

// The host has no CD line, so the call fails without changing anything.
bool SetCdAudioVolume(std::uint16_t volume) {
  const sim::SimulatedMachine* machine = simulated();
  if (!machine) return false;
  SoundCardState card = readCard(*machine);
  if (!card.mixer) return false;
  card.cdAudioVolume = volume;
  return WriteSoundCard(card);
}

std::optional<std::uint16_t> CdAudioVolume() {
  const sim::SimulatedMachine* machine = simulated();
  if (!machine) return std::nullopt;
  SoundCardState card = readCard(*machine);
  if (!card.mixer) return std::nullopt;
  return card.cdAudioVolume;
}

}  // namespace media
