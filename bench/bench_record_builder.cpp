// The record builder over a folder of 2,000 tagged CBR MP3 files, as a
// library scan or a flash player's load meets them, with their ID3v2 tags
// in each of the forms taggers write: version 2.3 in Latin-1, version 2.3
// in UTF-16 (which id3lib reads a second time past the ID3v1 tag), and
// version 2.4 in UTF-8 (which TagLib reads). Target: at least 1,000 files
// per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "music/core/record_builder.h"
#include "platform/testing/temp_machine.h"

namespace {

// Each of the three tag forms gets this many files in its own folder, so the library holds 6,000
// files and each benchmark run reads 2,000.
constexpr int kFileCount = 2000;

// An unreadable file yields an empty string, which TheLibrary treats as a failed encode.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Four bytes of 7 bits each, most significant first, as ID3v2 sizes need; for example 1100 gives
// 00 00 08 4C. Bits above the 28th are dropped.
std::string SyncSafe(std::size_t value) {
  std::string bytes;
  for (int shift = 21; shift >= 0; shift -= 7) bytes += static_cast<char>((value >> shift) & 0x7F);
  return bytes;
}

// ID3v2.3 frame sizes are plain big-endian 32-bit numbers, unlike the sync-safe sizes of version
// 2.4.
std::string BigEndian32(std::size_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

// The values 0, 1 and 2 index Library::paths, name the folders C:\Music0 to C:\Music2 and are the
// benchmark's argument.
enum TagForm { kLatin1V23, kUtf16V23, kUtf8V24 };

// An ID3v2 tag of text frames (ASCII texts) in the form given, with the
// padding taggers leave.
std::string Id3v2Tag(TagForm form, const std::vector<std::pair<std::string, std::string>>& frames) {
  // Each frame is a 4-byte id, a 4-byte size of its data, two zero flag bytes, then the data.
  std::string body;
  for (const auto& [id, text] : frames) {
    std::string data;
    if (form == kLatin1V23) data = std::string(1, '\0') + text;
    // Encoding byte 3 marks UTF-8; the ASCII texts need no change to be valid UTF-8.
    if (form == kUtf8V24) data = std::string(1, '\3') + text;
    if (form == kUtf16V23) {
      // Encoding byte 1 with the byte order mark FF FE, then each ASCII character followed by a
      // zero byte as little-endian UTF-16.
      data = "\x01\xFF\xFE";
      for (char c : text) data += std::string{c, '\0'};
    }
    // For example, a Latin-1 TIT2 of "Song number 0" has 14 data bytes and takes 24 bytes in the
    // body.
    body += id + (form == kUtf8V24 ? SyncSafe(data.size()) : BigEndian32(data.size())) + std::string(2, '\0') + data;
  }
  // The 1,024 zero bytes of padding count in the tag's size, so a reader must skip them to reach
  // the audio.
  body += std::string(1024, '\0');
  // A 10-byte header of "ID3", major version 4 or 3, zero revision and flags, and the sync-safe
  // size of everything after the header.
  return std::string("ID3", 3) + (form == kUtf8V24 ? '\x04' : '\x03') + std::string(2, '\0') + SyncSafe(body.size()) +
         body;
}

// A 128-byte ID3v1 tag: "TAG", the title in up to 30 bytes from offset 3, zeros elsewhere, and the
// genre number in the last byte.
std::string Id3v1Tag(const std::string& title, int genre) {
  std::string tag(128, '\0');
  tag.replace(0, 3, "TAG");
  tag.replace(3, std::min<std::size_t>(title.size(), 30), title, 0, 30);
  tag[127] = static_cast<char>(genre);
  return tag;
}

// A simulated machine whose C:\Music<form> folders hold the files, made once.
struct Library {
  std::unique_ptr<kltest::TempMachine> machine;
  // Indexed by TagForm; each list stays empty unless the files were written.
  std::vector<std::string> paths[3];
  bool ready = false;
};

Library& TheLibrary() {
  // The lambda runs once, on the first call, so every benchmark argument shares the same files.
  static Library library = [] {
    Library made;
    made.machine = std::make_unique<kltest::TempMachine>();
    std::string scratch = made.machine->folder() + "/encoder";
    std::filesystem::create_directories(scratch);
    std::string wav = scratch + "/tone.wav";
    std::string mp3 = scratch + "/tone.mp3";
    // sox makes one second of a 440 Hz stereo tone, and lame encodes it at a constant 128 kbit/s.
    // The same audio goes into every file.
    std::string encode = "sox -r 44100 -n -c 2 -b 16 '" + wav + "' synth 1 sine 440 vol 0.5 >/dev/null 2>&1 && " +
                         "lame --quiet -b 128 --cbr '" + wav + "' '" + mp3 + "' >/dev/null 2>&1";
    // If either tool is missing or fails, the library stays not ready and the benchmark skips.
    if (std::system(encode.c_str()) != 0) return made;
    std::string audio = ReadHostFile(mp3);
    if (audio.empty()) return made;
    for (TagForm form : {kLatin1V23, kUtf16V23, kUtf8V24}) {
      for (int i = 0; i < kFileCount; ++i) {
        std::string n = std::to_string(i);
        std::string title = "Song number " + n;
        // Songs are spread over 40 artist folders, and the title doubles as the file name.
        std::string path = "C:\\Music" + std::to_string(form) + "\\Artist " + std::to_string(i % 40) + "\\" +
                           title + ".mp3";
        // The ID3v2 tag comes first, the audio next and the ID3v1 tag last. Both tags carry the
        // same title and genre number.
        made.machine->writeFile(path, Id3v2Tag(form, {{"TIT2", title},
                                                      {"TPE1", "Artist " + std::to_string(i % 40)},
                                                      {"TALB", "Album " + std::to_string(i % 200)},
                                                      {"TCON", "(" + std::to_string(i % 148) + ")"}}) +
                                          audio + Id3v1Tag(title, i % 148));
        made.paths[form].push_back(path);
      }
    }
    made.ready = true;
    return made;
  }();
  return library;
}

void BM_BuildSongRecords(benchmark::State& state) {
  Library& library = TheLibrary();
  if (!library.ready) {
    state.SkipWithError("sox or lame could not make the test files");
    return;
  }
  // state.range(0) is one of the TagForm values registered below.
  const std::vector<std::string>& paths = library.paths[state.range(0)];
  virelo::SongRecord record;
  for (auto _ : state) {
    int built = 0;
    // One record is rebuilt for every file, so the timing covers reading and parsing but no
    // growing storage.
    for (const std::string& path : paths) built += virelo::BuildSongRecord(path, record) ? 1 : 0;
    // A single file that fails to build stops the run, so the file-rate figure only counts
    // complete passes.
    if (built != kFileCount) {
      state.SkipWithError("a record could not be built");
      return;
    }
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_BuildSongRecords)
    ->ArgName("form")
    ->Arg(kLatin1V23)
    ->Arg(kUtf16V23)
    ->Arg(kUtf8V24)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The machine is destroyed here, after the runs, rather than being left to static destruction at
  // exit.
  TheLibrary().machine.reset();
  return 0;
}
