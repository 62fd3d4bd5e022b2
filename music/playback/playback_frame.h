// What the playback controller needs of the main window that owns it, and
// what it tells it. The window implements it (and tests, and the kl570
// terminal); the controller itself draws nothing.
#pragma once

#include <cstdint>

#include "music/core/song_group.h"
#include "music/core/song_record.h"
#include "platform/win/types.h"

namespace virelo {

// The private message that carries the file engine's events to the main
// window (its parameter: the engine instance that has them).
inline constexpr win::UINT kGraphEventMessage = 0x94F;
// The song display's timer (100 ms) while a song plays.
inline constexpr int kSongTimerId = 1975;
inline constexpr win::UINT kSongTimerMs = 100;

enum class PlayLook { Play, Pause, Stop };

// The panel after a refresh, in the library window and the mini player.
struct PanelState {
  PlayLook look = PlayLook::Play;
  bool playEnabled = false;
  // The previous and next buttons and commands (the frame's navEnabled).
  bool navEnabled = false;
  // The record the song display shows (the now-playing copy); nullptr
  // clears the display.
  const SongRecord* showing = nullptr;
};

class PlaybackFrame {
 public:
  virtual ~PlaybackFrame() = default;
  // The group the list view shows, or nullptr.
  virtual SongGroup* shownGroup() = 0;

  // Timer kSongTimerId every kSongTimerMs of machine time; each tick
  // calls the controller's timerTick.
  virtual void startSongTimer() = 0;
  virtual void stopSongTimer() = 0;

  // Posts a message to the main window from any thread; it reaches the
  // controller's graphEvents (kGraphEventMessage) on the user-interface
  // thread. And takes every message of that number still queued away.
  virtual void postMessage(win::UINT message, std::intptr_t parameter) = 0;
  virtual void removeQueuedMessages(win::UINT message) = 0;

  virtual void panelChanged(const PanelState& panel) = 0;
  // Each timer tick: the position and the lyric line are drawn again.
  virtual void redrawSongDisplay() = 0;
  // The list view's playing mark on a record, or none.
  virtual void markPlaying(const SongRecord* record) = 0;
  // A song that cannot be started: it is taken out of its collection and
  // the views are refreshed. The record (and an automatic group it alone
  // filled) may be gone afterwards.
  virtual void songCannotStart(SongGroup& group, SongRecord* record) = 0;
  // The "Auto play LRC file" setting.
  virtual bool autoPlayLyrics() = 0;
};

}  // namespace virelo
