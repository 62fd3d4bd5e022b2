// A main window for the controller's tests: it shows the group the test
// chooses, keeps what the controller told it, and serves posted messages
// when the test pumps them, as the window's event loop would.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "music/playback/playback_controller.h"
#include "music/playback/playback_frame.h"

namespace playbacktest {

class RecordingFrame : public virelo::PlaybackFrame {
 public:
  virelo::SongGroup* shown = nullptr;
  bool timerRunning = false;
  int timerStarts = 0;
  int redraws = 0;
  virelo::PanelState panel;
  const virelo::SongRecord* marked = nullptr;
  std::vector<const virelo::SongRecord*> refused;
  bool lyricsSetting = true;

  virelo::SongGroup* shownGroup() override { return shown; }
  void startSongTimer() override {
    timerRunning = true;
    ++timerStarts;
  }
  void stopSongTimer() override { timerRunning = false; }
  void postMessage(win::UINT message, std::intptr_t parameter) override {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(message, parameter);
    posted_.emplace_back(message, parameter);
  }
  void removeQueuedMessages(win::UINT message) override {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const auto& m) { return m.first == message; });
  }
  void panelChanged(const virelo::PanelState& state) override { panel = state; }
  void redrawSongDisplay() override { ++redraws; }
  void markPlaying(const virelo::SongRecord* record) override { marked = record; }
  void songCannotStart(virelo::SongGroup& group, virelo::SongRecord* record) override {
    refused.push_back(record);
    group.remove(record);
  }
  bool autoPlayLyrics() override { return lyricsSetting; }

  // Delivers the queued messages to the controller; how many there were.
  int pump(virelo::PlaybackController& controller) {
    int served = 0;
    for (;;) {
      std::pair<win::UINT, std::intptr_t> message;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return served;
        message = queue_.front();
        queue_.pop_front();
      }
      ++served;
      if (message.first == virelo::kGraphEventMessage) controller.graphEvents(message.second);
    }
  }
  std::size_t queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }
  // Every message ever posted, served or not.
  std::vector<std::pair<win::UINT, std::intptr_t>> posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<win::UINT, std::intptr_t>> queue_;
  std::vector<std::pair<win::UINT, std::intptr_t>> posted_;
};

}  // namespace playbacktest
