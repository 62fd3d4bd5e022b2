// The main window of `kl570 play`: a terminal that keeps one group on
// screen, runs the controller's timer on the machine's clock, serves the
// engine's messages on its own (the user-interface) thread, reads keys and
// draws one line of state, position and lyric. On a terminal the line is
// redrawn in place; otherwise each change of state or lyric line is
// printed as a line of its own, for scripts.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "music/playback/playback_controller.h"
#include "music/playback/playback_frame.h"

namespace kl570 {

class PlayTerminal final : public virelo::PlaybackFrame {
 public:
  // group: the songs on screen.
  explicit PlayTerminal(virelo::SongGroup& group);
  ~PlayTerminal() override;
  PlayTerminal(const PlayTerminal&) = delete;
  PlayTerminal& operator=(const PlayTerminal&) = delete;

  void attach(virelo::PlaybackController& controller) { controller_ = &controller; }
  // Serves timer, messages and keys until playback stops, `q` is pressed,
  // or (when given) that much of the machine's time has passed.
  void run(std::optional<std::int64_t> forMachineMs);
  // Moves the open song to a position, kept within the song.
  void seekTo(std::int64_t ms);

  virelo::SongGroup* shownGroup() override { return &group_; }
  void startSongTimer() override;
  void stopSongTimer() override;
  void postMessage(win::UINT message, std::intptr_t parameter) override;
  void removeQueuedMessages(win::UINT message) override;
  void panelChanged(const virelo::PanelState& panel) override;
  void redrawSongDisplay() override;
  void markPlaying(const virelo::SongRecord* record) override;
  void songCannotStart(virelo::SongGroup& group, virelo::SongRecord* record) override;
  bool autoPlayLyrics() override;

 private:
  using Clock = std::chrono::steady_clock;
  void serveMessages();
  void readKeys();
  void key(int code);
  // A line above the status line (or alone, off a terminal).
  void say(const std::string& text);
  void drawStatus();
  // Runs a controller call that may end the song that plays (an engine's
  // event, a timer tick with its CD poll); the end is said before what
  // follows it.
  template <typename Call>
  void watchingForTheEnd(Call call);

  virelo::SongGroup& group_;
  virelo::PlaybackController* controller_ = nullptr;
  bool tty_;
  bool keysOpen_ = true;
  bool quit_ = false;
  double timeScale_;
  Clock::duration tickPeriod_;
  std::optional<Clock::time_point> nextTick_;
  int wake_[2] = {-1, -1};  // a posted message wakes the loop
  std::mutex mutex_;
  std::deque<std::pair<win::UINT, std::intptr_t>> queue_;
  std::optional<std::int32_t> endedAt_;
  std::string escape_;  // an arrow key's bytes as they come
  virelo::PanelState panel_;
  std::string lyric_;
  std::string status_;
};

// "m:ss" of milliseconds, and "m:ss.t".
std::string PlayTime(std::int64_t ms);
std::string PlayTimeTenths(std::int64_t ms);

}  // namespace kl570
