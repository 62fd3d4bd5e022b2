/*
 * Drives playback from user commands, the song timer and media-graph messages, all of which arrive
 * on one thread. The controller keeps the group being played (group_), the member playing
 * (current_) and a copy of that member (nowPlaying_); engines_ opens, plays and closes the actual
 * engine. Each command stops the timer and closes the engine, picks the next record through
 * nextInGroup or previousInGroup, restarts through startSong, then calls refreshPanel.
 * refreshPanel stores the button look in look_, and playPause later branches on that stored look
 * rather than on the engine state.
 */
#include "music/playback/playback_controller.h"

namespace virelo {
namespace {

// The CD engine's status poll runs on every seventh tick (700 ms).
constexpr unsigned kTicksPerCdPoll = 7;

}  // namespace

// Members are built in declaration order, and lyrics_ is declared before engines_, so engines_
// receives an already constructed LyricEngine.
PlaybackController::PlaybackController(PlaybackFrame& frame, unsigned codePage, CdManager* cd)
    : frame_(frame), lyrics_(codePage), engines_(frame, lyrics_, cd) {}

void PlaybackController::startTimer() {
  // Restarting the count on each start or resume puts the first CD poll on the seventh tick after
  // it.
  ticks_ = 0;
  frame_.startSongTimer();
}

void PlaybackController::stopTimer() { frame_.stopSongTimer(); }

int PlaybackController::startSong(SongGroup* group, SongRecord* record) {
  if (!group || !record) return 0;
  // Only one engine is open at a time: the old one is closed and its timer stopped before the next
  // song opens.
  if (engines_.isOpen()) {
    stopTimer();
    engines_.close();
  }
  group_ = group;
  current_ = record;
  // The panel and display point at this controller-owned copy, because songCannotStart below may
  // delete the record itself.
  nowPlaying_ = *record;
  if (!engines_.openSong(nowPlaying_)) {
    current_ = nullptr;
    // Taking the song out may take an automatic group it alone filled;
    // the next refresh arms the group on screen.
    group_ = nullptr;
    // The caller's group pointer is used here because group_ has just been cleared; record must
    // not be read after this call.
    frame_.songCannotStart(*group, record);
    refreshPanel();
    return 0;
  }
  // openSong works on the copy, so the lyric flag it sets is copied back to the record in the
  // list.
  record->hasLyrics = nowPlaying_.hasLyrics;
  engines_.play();
  startTimer();
  refreshPanel();
  frame_.markPlaying(record);
  return 1;
}

void PlaybackController::endOfSong() {
  stopTimer();
  engines_.close();
  if (group_ && current_ && group_ == frame_.shownGroup()) {
    // The user's repeat mode applies here; with repeat off, the last member yields nullptr and
    // playback stops below.
    current_ = nextInGroup(*group_, current_, repeatMode_, shuffle_, random_);
  } else {
    group_ = nullptr;
    current_ = nullptr;
  }
  if (group_ && current_) {
    startSong(group_, current_);
    return;
  }
  frame_.markPlaying(nullptr);
  refreshPanel();
}

void PlaybackController::step(int direction) {
  if (!current_) {
    playPause();
    return;
  }
  stopTimer();
  engines_.close();
  if (group_) {
    // kRepeatAll is passed whatever repeatMode_ is, so next from the last member wraps to the
    // first, and previous from the first wraps to the last.
    current_ = direction > 0 ? nextInGroup(*group_, current_, kRepeatAll, shuffle_, random_)
                             : previousInGroup(*group_, current_, kRepeatAll, shuffle_, random_);
  }
  if (group_ && current_) {
    startSong(group_, current_);
    return;
  }
  refreshPanel();
}

void PlaybackController::nextSong() { step(+1); }

void PlaybackController::previousSong() { step(-1); }

void PlaybackController::playPause() {
  // look_ is the look set by the last refreshPanel. A playing group that is off screen shows Stop,
  // so the same button stops instead of pausing.
  switch (look_) {
    case PlayLook::Pause:
      engines_.pause();
      stopTimer();
      break;
    case PlayLook::Stop:
      stopPlayback();
      return;
    case PlayLook::Play:
      if (engines_.state() == kEnginePaused) {
        engines_.play();
        startTimer();
        break;
      }
      // Nothing is armed, so the shown group is taken, and with no current song its first entry is
      // used. startSong returns 0 when either pointer is still null, for example with no group
      // shown or an empty group.
      if (!group_) group_ = frame_.shownGroup();
      if (group_ && !current_) current_ = nextInGroup(*group_, nullptr, repeatMode_, shuffle_, random_);
      if (startSong(group_, current_)) return;
      break;
  }
  refreshPanel();
}

void PlaybackController::stopPlayback() {
  stopTimer();
  engines_.close();
  group_ = frame_.shownGroup();
  current_ = nullptr;
  frame_.markPlaying(nullptr);
  refreshPanel();
}

void PlaybackController::refreshPanel() {
  SongGroup* shown = frame_.shownGroup();
  // With no song current, the playing group follows the screen, which is how stop and end-of-song
  // arm the shown group.
  if (!current_) group_ = shown;
  bool playable = group_ && group_ == shown && !group_->empty();
  PanelState panel;
  panel.navEnabled = playable;
  switch (engines_.state()) {
    case kEnginePlaying:
      panel.playEnabled = true;
      // A song that keeps playing while another group is shown gets the Stop look.
      panel.look = group_ == shown ? PlayLook::Pause : PlayLook::Stop;
      panel.showing = &nowPlaying_;
      break;
    case kEnginePaused:
      panel.playEnabled = true;
      panel.look = PlayLook::Play;
      panel.showing = &nowPlaying_;
      break;
    default:
      panel.look = PlayLook::Play;
      panel.playEnabled = playable;
      break;
  }
  look_ = panel.look;
  frame_.panelChanged(panel);
}

void PlaybackController::graphEvents(std::intptr_t instance) {
  FileEngine* engine = engines_.fileEngineOf(instance);
  if (!engine) return;
  while (std::optional<media::GraphEvent> event = engine->nextEvent()) {
    // A graph that stopped on an error has played all it will: the song
    // ends there rather than stand still with its timer running.
    if (*event == media::GraphEvent::Complete || *event == media::GraphEvent::ErrorAbort) {
      // endOfSong closes this engine, so the loop must not ask it for another event.
      endOfSong();
      return;
    }
  }
}

void PlaybackController::timerTick() {
  // Ticks 7, 14, 21 and so on poll the drive, once every 700 ms. The display is redrawn on every
  // tick, after any end of song.
  if (++ticks_ % kTicksPerCdPoll == 0) {
    CdEngine* cd = engines_.cdEngine();
    if (cd && cd->state() == kEnginePlaying && cd->poll() == CdPoll::Ended) endOfSong();
  }
  frame_.redrawSongDisplay();
}

}  // namespace virelo
