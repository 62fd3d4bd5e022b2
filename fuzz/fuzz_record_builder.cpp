// Builds the song record of an MP3 file whose tags are the fuzzer's bytes:
// the input is the start of the file (ID3v2 tags of any version, with
// unsynchronisation, extended headers, compressed, encrypted and zero-size
// frames, every text encoding), followed by a few real MPEG frames, so
// that a tag left out still leaves a song. The first input byte also
// chooses whether an ID3v1 tag closes the file. The machine is a Chinese
// one: texts are converted to and cut in a double-byte code page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/core/record_builder.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/machine.h"

namespace {

const std::string kSong = "C:\\Music\\song.mp3";

// MPEG-1 layer III, 128 kbit/s, 44,100 Hz: 417-byte frames.
std::string mpegFrames() {
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\x00';
  std::string out;
  for (int i = 0; i < 4; ++i) out += frame;
  return out;
}

std::string id3v1() {
  std::string tag(128, '\0');
  std::memcpy(tag.data(), "TAG", 3);
  std::memcpy(tag.data() + 3, "v1 title", 8);
  tag[127] = 17;
  return tag;
}

sim::MachineSpec chineseMachine() {
  sim::MachineSpec spec;
  spec.settings.codePage = 936;
  spec.settings.systemLangId = spec.settings.userLangId = 0x0804;
  return spec;
}

const kltest::TempMachine& machine() {
  static const kltest::TempMachine m(chineseMachine());
  return m;
}

bool terminated(const char (&field)[32]) { return ::strnlen(field, sizeof field) <= 30; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string frames = mpegFrames();
  static const std::string tail = id3v1();
  const kltest::TempMachine& m = machine();
  std::string file(reinterpret_cast<const char*>(data), size);
  file += frames;
  if (size && (data[0] & 1)) file += tail;
  m.writeFile(kSong, file);

  virelo::SongRecord record;
  if (virelo::BuildSongRecord(kSong, record)) {
    if (!terminated(record.title) || !terminated(record.artist) || !terminated(record.album)) std::abort();
    if (record.genre < -1 || record.genre > 147) std::abort();
    if (record.fileSize != static_cast<std::int32_t>(file.size()) || record.durationMs < 0) std::abort();
  }
  return 0;
}
