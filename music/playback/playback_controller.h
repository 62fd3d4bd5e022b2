// The playback controller of the main window: the group being played, the
// current song and its now-playing copy, the repeat mode and shuffle flag;
// it starts songs, follows the end of each, walks the group for next and
// previous, and tells the frame how the panel looks. Everything runs on
// the user-interface thread: the commands, the 100 ms timer and the
// engine's events.
#pragma once

#include <cstdint>
#include <string>

#include "music/cd/cd_manager.h"
#include "music/playback/engine_table.h"
#include "music/playback/group_order.h"
#include "music/playback/lyric_engine.h"
#include "music/playback/playback_frame.h"

namespace virelo {

class PlaybackController {
 public:
  // cd: the CD manager, or nullptr (then CD tracks cannot start).
  PlaybackController(PlaybackFrame& frame, unsigned codePage, CdManager* cd);

  // 1 when the song started. A song that cannot be started is taken out
  // of its collection (through the frame) and nothing plays.
  int startSong(SongGroup* group, SongRecord* record);
  // The song has ended: the next one of the group when the group is still
  // the one on screen, else playback stops.
  void endOfSong();
  void nextSong();
  void previousSong();
  void playPause();
  // What the stop look of the play button does: playback ends at once and
  // the shown group is armed (also when the disc or the player goes).
  void stopPlayback();
  void refreshPanel();

  // Message kGraphEventMessage with its parameter.
  void graphEvents(std::intptr_t instance);
  // Timer kSongTimerId.
  void timerTick();

  int repeatMode() const { return repeatMode_; }
  void setRepeatMode(int mode) { repeatMode_ = mode; }
  bool shuffle() const { return shuffle_; }
  void setShuffle(bool on) { shuffle_ = on; }

  SongGroup* playingGroup() const { return group_; }
  SongRecord* currentSong() const { return current_; }
  const SongRecord& nowPlaying() const { return nowPlaying_; }
  PlayLook playLook() const { return look_; }
  EngineTable& engines() { return engines_; }
  LyricEngine& lyrics() { return lyrics_; }
  std::int32_t playingFileNumber() const { return engines_.playingFileNumber(); }
  std::string playingPath() const { return engines_.playingPath(); }

 private:
  void startTimer();
  void stopTimer();
  void step(int direction);

  PlaybackFrame& frame_;
  LyricEngine lyrics_;
  EngineTable engines_;
  CrtRandom random_;
  SongGroup* group_ = nullptr;
  SongRecord* current_ = nullptr;
  SongRecord nowPlaying_{};
  int repeatMode_ = kRepeatOff;
  bool shuffle_ = false;
  PlayLook look_ = PlayLook::Play;
  unsigned ticks_ = 0;
};

}  // namespace virelo
