/*
 * Plays one audio CD track through the drive's own output, turning play, pause and seek into the
 * CD manager's range-play and pause commands. The track's sectors are looked up in the table of
 * contents on each play and seek. poll reads the drive's status to find the end of play and to
 * update the position that position() reports.
 */
#include "music/playback/cd_engine.h"

#include <algorithm>

#include "music/cd/cd_result_codes.h"

namespace virelo {
namespace {

constexpr std::int64_t kFramesPerSecond = 75;

}  // namespace

CdEngine::CdEngine(CdManager& cd, const SongRecord& record) : cd_(cd), record_(record) {}

bool CdEngine::trackSectors(std::uint32_t& first, std::uint32_t& last) const {
  const std::vector<CdTocEntry>& toc = cd_.toc();
  // A track ends one sector before the next entry starts, so the last entry, having no successor,
  // never matches; a next entry at or before first gives a one-sector track.
  for (std::size_t i = 0; i + 1 < toc.size(); ++i) {
    if (toc[i].track != record_.cdTrack) continue;
    first = toc[i].lba;
    last = toc[i + 1].lba > first ? toc[i + 1].lba - 1 : first;
    return true;
  }
  return false;
}

int CdEngine::play() {
  // The drive is asked first; its answer changes nothing here.
  cd_.audioStatus();
  if (state_ == kEnginePaused) {
    cd_.pauseAudio(false);
    state_ = kEnginePlaying;
    return 0;
  }
  if (state_ == kEnginePlaying) return 0;
  cd_.setActiveDrive(0);
  std::uint32_t first = 0, last = 0;
  if (!trackSectors(first, last)) return 0;
  cd_.playRange(first, last);
  cd_.pauseAudio(false);
  state_ = kEnginePlaying;
  return 1;
}

int CdEngine::pause() {
  if (state_ != kEnginePlaying) return 0;
  cd_.pauseAudio(true);
  state_ = kEnginePaused;
  return 1;
}

std::int32_t CdEngine::position() { return position_ > record_.durationMs ? 0 : position_; }

int CdEngine::seek(std::int32_t ms) {
  std::uint32_t first = 0, last = 0;
  if (!trackSectors(first, last)) return 0;
  // Converts milliseconds to CD frames: 2000 ms gives 150 frames.
  std::int64_t frames = std::int64_t{ms} * kFramesPerSecond / 1000;
  std::int64_t length = std::int64_t{last} - first + 1;
  // Keeps the seek inside the track and at least one second before its end: in a 1000-frame track,
  // a seek to 1500 frames lands at 925. A track shorter than one second always seeks to 0.
  frames = std::max<std::int64_t>(0, std::min(frames, length - kFramesPerSecond));
  if (state_ == kEnginePlaying) {
    cd_.pauseAudio(false);
    cd_.playRange(static_cast<std::uint32_t>(first + frames), last);
  }
  position_ = static_cast<std::int32_t>(frames * 1000 / kFramesPerSecond);
  return 1;
}

void CdEngine::close() {
  cd_.pauseAudio(true);
  state_ = kEngineStopped;
}

CdPoll CdEngine::poll() {
  switch (cd_.audioStatus()) {
    case kAudioCompleted:
    case kAudioStoppedByError:
      return CdPoll::Ended;
    case kAudioNoStatus:
      // When the drive has lost its status, seek restarts play from the last polled position,
      // because the state is still playing.
      seek(position_);
      return CdPoll::Playing;
    default: {
      std::uint32_t relative = 0, absolute = 0;
      if (cd_.playPosition(relative, absolute) == kCdOk)
        position_ = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{relative} * 1000 / kFramesPerSecond,
                                                                     INT32_MAX));
      return CdPoll::Playing;
    }
  }
}

}  // namespace virelo
