// kl570 play PATH... | --cd TRACK [--drive N] [--seek MS] [--repeat 0|1|2]
//                   [--shuffle] [--seconds S] [--record WAV]
// Plays music files (a folder: the mp3 and wma files under it) or the
// audio CD through the music manager's playback controller, with a line of
// state, position and lyric on the terminal.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "music/cd/cd_track_naming.h"
#include "music/core/record_builder.h"
#include "music/core/settings_store.h"
#include "music/playback/playback_controller.h"
#include "platform/media/sound_card.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "tools/kl570/cd_session.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/play_terminal.h"

namespace kl570 {
namespace {

// A whole number from `low` to `high` given with an option; false (usage
// printed) when it is not one.
bool numberOption(const CommandLine& call, const char* name, long long low, long long high,
                  std::optional<long long>& out) {
  std::optional<std::string> text = call.value(name);
  if (!text) return true;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text->c_str(), &end, 10);
  if (text->empty() || *end || errno || v < low || v > high) {
    Usage(std::string("--") + name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
    return false;
  }
  out = v;
  return true;
}

// What the simulated sound card records while the command runs; the
// card's own setting comes back afterwards.
class CardRecording {
 public:
  bool start(const std::string& path) {
    std::string host = path.size() >= 2 && path[1] == ':' ? win::HostPathOf(win::Utf8ToAnsi(path))
                                                          : std::filesystem::absolute(path).string();
    if (host.empty() || !win::CurrentMachine().simulated()) return false;
    media::SoundCardState card = media::CurrentSoundCard();
    previous_ = card.recordTo;
    card.recordTo = host;
    if (!media::WriteSoundCard(card)) return false;
    started_ = true;
    return true;
  }
  ~CardRecording() {
    if (!started_) return;
    media::SoundCardState card = media::CurrentSoundCard();
    card.recordTo = previous_;
    media::WriteSoundCard(card);
  }

 private:
  bool started_ = false;
  std::string previous_;
};

// The records of the files the paths name; false when none is a song.
bool songsOf(const CommandLine& call, std::vector<std::unique_ptr<virelo::SongRecord>>& songs) {
  for (std::size_t i = 1; i < call.words().size(); ++i) {
    for (const std::string& file : MusicFilesOf(WindowsPathArgument(call.words()[i]))) {
      auto record = std::make_unique<virelo::SongRecord>();
      if (!virelo::BuildSongRecord(file, *record)) {
        std::fprintf(stderr, "kl570: %s is no song that can be played\n", ForTerminal(file).c_str());
        continue;
      }
      songs.push_back(std::move(record));
    }
  }
  return !songs.empty();
}

}  // namespace

int RunPlay(const CommandLine& call) {
  std::optional<long long> seek, repeat, track;
  if (!numberOption(call, "seek", 0, INT32_MAX, seek) || !numberOption(call, "repeat", 0, 2, repeat) ||
      !numberOption(call, "cd", 1, 99, track))
    return 2;
  std::optional<std::int64_t> forMs;
  if (auto seconds = call.value("seconds")) {
    char* end = nullptr;
    double s = std::strtod(seconds->c_str(), &end);
    if (seconds->empty() || *end || !(s > 0) || s > 1e9) return Usage("--seconds takes a number of seconds");
    forMs = std::llround(s * 1000);
  }
  if (track.has_value() == (call.words().size() > 1)) return Usage("play takes music files or folders, or --cd TRACK");
  win::SetProgramIdentity("Virelo");

  CardRecording recording;
  if (auto wav = call.value("record"))
    if (!recording.start(*wav)) return Fail("--record needs a simulated machine and a WAV file it can write");

  std::optional<CdSession> session;
  std::vector<std::unique_ptr<virelo::SongRecord>> songs;
  virelo::SongGroup group(track ? virelo::CollectionKind::AudioCd : virelo::CollectionKind::PcLibrary,
                          track ? virelo::GroupKind::AllSongs : virelo::GroupKind::UserList, "kl570 play");
  virelo::SongRecord* first = nullptr;
  if (track) {
    session.emplace(call);
    if (!session->findDisc()) return 1;
    for (int t = 1; t <= session->disc().trackCount; ++t) {
      songs.push_back(std::make_unique<virelo::SongRecord>(virelo::nameCdTrack(session->disc(), t)));
      if (t == *track) first = songs.back().get();
    }
    if (!first) return Fail("the disc has no track " + std::to_string(*track));
  } else if (!songsOf(call, songs)) {
    return Fail("nothing to play");
  }
  for (const auto& song : songs) group.add(song.get());

  std::optional<virelo::XData> stored = virelo::ReadXData();
  PlayTerminal terminal(group);
  virelo::PlaybackController controller(terminal, win::GetACP(), session ? &session->cd() : nullptr);
  terminal.attach(controller);
  controller.setRepeatMode(repeat ? static_cast<int>(*repeat) : stored ? static_cast<int>(stored->repeatMode) : 0);
  controller.setShuffle(call.flag("shuffle") || (stored && stored->shuffle != 0));
  // The card plays at the volume the machine has; the arrow keys change it.
  controller.refreshPanel();
  if (first) {
    controller.startSong(&group, first);
  } else {
    // A song that cannot start leaves the group; play is pressed again
    // for the ones after it.
    while (controller.engines().state() == virelo::kNothingOpen && !group.empty()) controller.playPause();
  }
  if (controller.engines().state() == virelo::kNothingOpen) return Fail("no song could be played");
  if (seek) terminal.seekTo(*seek);
  terminal.run(forMs);
  return 0;
}

}  // namespace kl570
