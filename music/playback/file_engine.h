// The file engine: one song file rendered into a media graph that plays
// to the machine's audio output. Its graph reports the end of the medium
// from its own threads; the engine hands that to a notification function,
// which brings it to the user-interface thread as message 0x94F.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "music/core/song_record.h"
#include "music/playback/lyric_engine.h"
#include "music/playback/playback_engine.h"
#include "platform/media/media_backend.h"

namespace virelo {

// The Windows path the file engine opens for a record: its path, or for a
// song stored under a number on a disk player (fileNumber n > 0) the
// folder of its path and the decimal n.
std::string PlayablePathOf(const SongRecord& record);

class FileEngine final : public PlaybackEngine {
 public:
  // Renders the record's file; nullptr when it cannot be rendered. With
  // autoPlayLyrics the song's lyrics are loaded and the record's hasLyrics
  // follows the result; without, lyrics are dropped and hasLyrics tells
  // whether a non-empty lyric file exists. `notify` is called on the
  // graph's threads whenever it has an event.
  static std::unique_ptr<FileEngine> open(SongRecord& record, LyricEngine& lyrics, bool autoPlayLyrics,
                                          std::function<void()> notify);

  int play() override;
  int pause() override;
  std::int32_t position() override;
  int seek(std::int32_t ms) override;
  EngineState state() const override;
  // Stops the notification first; what is still queued of it is the
  // caller's to discard.
  void close() override;

  // Takes the graph's next event without waiting.
  std::optional<media::GraphEvent> nextEvent();
  const std::string& path() const { return path_; }
  std::int32_t fileNumber() const { return fileNumber_; }

 private:
  enum class Internal { Stopped = 0, Paused = 1, Running = 2 };
  FileEngine(std::unique_ptr<media::PlaybackGraph> graph, std::string path, std::int32_t fileNumber);

  std::unique_ptr<media::PlaybackGraph> graph_;
  std::string path_;
  std::int32_t fileNumber_;
  Internal internal_ = Internal::Stopped;
};

}  // namespace virelo
