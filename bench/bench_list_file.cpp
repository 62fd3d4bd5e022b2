// The list file of a full library: 32,767 songs (the 16-bit limit) with
// 200 user lists of 100 members each, and the title, artist, album and genre
// groups their tags make. Targets: a load within 150 ms, a save within 50 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/full_library_songs.h"
#include "music/core/library_services.h"
#include "music/core/list_file.h"
#include "music/core/music_collection.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/machine.h"

namespace {

using virelo::CollectionKind;
using virelo::MusicCollection;
using virelo::SongRecord;

// Virelo.exe is written here and registered as a program in the machine spec.
const std::string kProgramFolder = "C:\\Virelo\\";
using benchlibrary::kSongFiles;
using benchlibrary::kSongs;

// Gives the collections fixed answers: every text is "text", no lyric download and nothing
// playing.
class Services : public virelo::LibraryServices {
 public:
  const char* text(int) const override { return "text"; }
  bool autoDownloadLyrics() const override { return false; }
  std::string nowPlayingPath() const override { return {}; }
  void stopPlayback() override {}
};

// A machine with both list files written once.
struct Library {
  // Both list files are written once here, so each save and load benchmark finds them already on
  // the machine.
  Library() : machine(spec()) {
    win::SetProgramIdentity("Virelo");
    machine.writeFile(kProgramFolder + "Virelo.exe", "MZ");
    for (int f = 0; f < kSongFiles; ++f) machine.writeFile("C:\\Music\\song" + std::to_string(f) + ".mp3", "audio");
    pc = fill(CollectionKind::PcLibrary, false);
    player = fill(CollectionKind::DiskPlayer, true);
  }

  // Drive E is removable and serves as the player that the DiskPlayer collection is set up on.
  static sim::MachineSpec spec() {
    sim::MachineSpec s;
    sim::DriveSpec e;
    e.letter = 'E';
    e.type = win::DRIVE_REMOVABLE;
    s.drives.push_back(e);
    s.programs.push_back({"Virelo", kProgramFolder + "Virelo.exe", ""});
    return s;
  }

  // Collections are set up on drive 'E'; FillFullLibrary adds the 32,767 songs and the 200 lists,
  // marked as on the player when onPlayer is true.
  std::unique_ptr<MusicCollection> fill(CollectionKind kind, bool onPlayer) {
    auto c = std::make_unique<MusicCollection>(services);
    c->setup(kind, 'E');
    benchlibrary::FillFullLibrary(*c, onPlayer);
    c->save();
    return c;
  }

  kltest::TempMachine machine;
  Services services;
  std::unique_ptr<MusicCollection> pc;
  std::unique_ptr<MusicCollection> player;
};

// Built once on the first benchmark that asks for it; every later benchmark reuses the same
// machine and collections.
Library& library() {
  static Library l;
  return l;
}

void BM_SavePcLibrary(benchmark::State& state) {
  Library& l = library();
  // Each iteration saves the same full collection again, so every save writes the whole list file.
  for (auto _ : state)
    if (!l.pc->save()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SavePcLibrary)->Unit(benchmark::kMillisecond);

void BM_SaveDiskPlayer(benchmark::State& state) {
  Library& l = library();
  for (auto _ : state)
    if (!l.player->save()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveDiskPlayer)->Unit(benchmark::kMillisecond);

// The bytes alone, without the file system.
void BM_BuildListFile(benchmark::State& state) {
  Library& l = library();
  // The sections are listed in this order: user lists, then the title, artist, album and genre
  // groups.
  const virelo::GroupChain* sections[virelo::kListFileSections] = {
      &l.pc->chain(virelo::GroupKind::UserList), &l.pc->chain(virelo::GroupKind::Title),
      &l.pc->chain(virelo::GroupKind::Artist), &l.pc->chain(virelo::GroupKind::Album),
      &l.pc->chain(virelo::GroupKind::Genre)};
  for (auto _ : state) benchmark::DoNotOptimize(virelo::buildListFile(l.pc->allSongs(), sections));
}
BENCHMARK(BM_BuildListFile)->Unit(benchmark::kMillisecond);

// With the check of all 32,767 song files.
void BM_LoadPcLibrary(benchmark::State& state) {
  Library& l = library();
  for (auto _ : state) {
    // A fresh collection each iteration, so every load starts empty and reads the whole file.
    MusicCollection c(l.services);
    c.setup(CollectionKind::PcLibrary, 'C');
    c.load("PC");
    if (c.songCount() != kSongs) state.SkipWithError("songs lost");
  }
}
BENCHMARK(BM_LoadPcLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadDiskPlayer(benchmark::State& state) {
  Library& l = library();
  for (auto _ : state) {
    MusicCollection c(l.services);
    c.setup(CollectionKind::DiskPlayer, 'E');
    // Loads the player copy from drive E. The song count proves that no record was dropped.
    c.load("KL570");
    if (c.songCount() != kSongs) state.SkipWithError("songs lost");
  }
}
BENCHMARK(BM_LoadDiskPlayer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
