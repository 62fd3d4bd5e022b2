/*
 * Builds a file engine by rendering a record's file into a media graph from the current backend.
 * The engine then runs play, pause, position and seek on that graph while tracking its own
 * running, paused or stopped state. The notification function is attached at open and detached in
 * close before the graph stops. The record's lyric state is settled only once the graph exists, so
 * a failed open leaves lyrics and hasLyrics untouched.
 */
#include "music/playback/file_engine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "music/core/file_utils.h"
#include "platform/win/ansi_text.h"
#include "platform/win/paths.h"

namespace virelo {

std::string PlayablePathOf(const SongRecord& record) {
  std::string path(record.path, strnlen(record.path, sizeof record.path));
  // strnlen bounds the copy because the record's path is a fixed array that may fill it without a
  // terminator; a fileNumber of 0 or less keeps the stored path.
  if (record.fileNumber <= 0) return path;
  return path.substr(0, win::FileNameOffset(path)) + std::to_string(record.fileNumber);
}

std::unique_ptr<FileEngine> FileEngine::open(SongRecord& record, LyricEngine& lyrics, bool autoPlayLyrics,
                                             std::function<void()> notify) {
  std::string path = PlayablePathOf(record);
  std::string hostPath = win::HostPathOf(path);
  if (hostPath.empty()) return nullptr;
  std::unique_ptr<media::PlaybackGraph> graph = media::CurrentMediaBackend().renderFile(hostPath);
  if (!graph) return nullptr;
  graph->setEventNotify(std::move(notify));
  std::unique_ptr<FileEngine> engine(new FileEngine(std::move(graph), path, record.fileNumber));
  if (autoPlayLyrics) {
    record.hasLyrics = static_cast<std::uint8_t>(lyrics.loadLyrics(path));
  } else {
    lyrics.dropLyrics();
    record.hasLyrics = fileSizeOf(lyricPathOf(path)) > 0 ? 1 : 0;
  }
  return engine;
}

FileEngine::FileEngine(std::unique_ptr<media::PlaybackGraph> graph, std::string path, std::int32_t fileNumber)
    : graph_(std::move(graph)), path_(std::move(path)), fileNumber_(fileNumber) {}

int FileEngine::play() {
  if (!graph_->run()) return 0;
  internal_ = Internal::Running;
  return 1;
}

int FileEngine::pause() {
  // Only a running graph can pause, while play is accepted from any state.
  if (internal_ != Internal::Running) return 0;
  if (!graph_->pause()) return 0;
  internal_ = Internal::Paused;
  return 1;
}

std::int32_t FileEngine::position() {
  std::optional<double> seconds = graph_->positionSeconds();
  if (!seconds) return 0;
  // Example: 3.9996 s gives 3999 ms; 3,000,000 s gives 3e9 ms, which saturates at 2147483647.
  double ms = std::trunc(*seconds * 1000.0);
  // The negated test also refuses NaN.
  if (!(ms >= 0)) return 0;
  if (ms > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(ms);
}

int FileEngine::seek(std::int32_t ms) { return graph_->setPositionSeconds(ms * 0.001) ? 1 : 0; }

EngineState FileEngine::state() const {
  switch (internal_) {
    case Internal::Running: return kEnginePlaying;
    case Internal::Paused: return kEnginePaused;
    default: return kEngineStopped;
  }
}

void FileEngine::close() {
  graph_->setEventNotify({});
  graph_->stop();
  graph_.reset();
  internal_ = Internal::Stopped;
}

std::optional<media::GraphEvent> FileEngine::nextEvent() {
  if (!graph_) return std::nullopt;
  return graph_->nextEvent();
}

}  // namespace virelo
