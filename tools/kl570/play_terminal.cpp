/*
 * Serves a playback controller from one terminal loop: run waits in ppoll on a self-pipe and
 * stdin, with a timeout set by the next song-timer tick and the optional deadline, so timer ticks,
 * queued controller messages and keys are all handled on the thread that calls run. postMessage
 * queues under a mutex and writes one byte to the pipe to wake that wait; SIGINT and SIGTERM do
 * the same through a global descriptor and flag. The controller's callbacks report through say,
 * which prints an event line, and drawStatus, which redraws the status line in place on a
 * terminal. attach must come before run, seekTo or any key, since those paths use controller_
 * without a check.
 */
#include "tools/kl570/play_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "music/core/settings_store.h"
#include "music/playback/lyric_display.h"
#include "music/playback/volume_level.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/text_columns.h"
#include "platform/win/machine.h"
#include "tools/kl570/commands.h"

namespace kl570 {
namespace {

// How far the arrow keys move the position.
constexpr std::int32_t kSeekStepMs = 5000;
// The up arrow stops at this level and the down arrow at 0.
constexpr int kHighestVolumeLevel = 15;

// Write end of the wake pipe for the signal handler; it is -1 when there is no pipe and once the
// destructor has run, so a late signal writes nothing.
std::atomic<int> g_wakeFd{-1};
std::atomic<bool> g_interrupted{false};
// Stdin's settings from before the constructor changed them, put back by the destructor only when
// g_terminalChanged is true.
termios g_savedTerminal;
bool g_terminalChanged = false;

// The handler only sets an atomic flag and writes one byte; the byte makes a ppoll blocked in run
// return at once, so the loop sees the flag.
void onInterrupt(int) {
  g_interrupted = true;
  int fd = g_wakeFd.load();
  if (fd >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
}

// title and path are fixed char arrays that need not end in a zero, so strnlen bounds them; the
// result is "title (path)", or the path alone when the title is empty.
std::string songName(const virelo::SongRecord& record) {
  std::string title(record.title, strnlen(record.title, sizeof record.title));
  std::string path(record.path, strnlen(record.path, sizeof record.path));
  return ForTerminal(title.empty() ? path : title + " (" + path + ")");
}

}  // namespace

// Minutes are not capped at 59: 3723456 ms gives "62:03".
std::string PlayTime(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60));
  return text;
}

// Tenths are truncated, not rounded: 3723456 ms gives "62:03.4".
std::string PlayTimeTenths(std::int64_t ms) {
  char text[40];
  std::snprintf(text, sizeof text, "%s.%lld", PlayTime(ms).c_str(), static_cast<long long>(ms / 100 % 10));
  return text;
}

PlayTerminal::PlayTerminal(virelo::SongGroup& group) : group_(group), tty_(::isatty(STDOUT_FILENO) != 0) {
  double scale = win::CurrentMachine().settings().timeScale;
  // A scale of zero or less counts as 1; with a scale of 2 each timer tick comes twice as far
  // apart in real time.
  timeScale_ = scale > 0 ? scale : 1.0;
  tickPeriod_ = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::milli>(virelo::kSongTimerMs * timeScale_));
  // When pipe2 fails wake_ stays at -1; ppoll ignores a negative descriptor, so the loop then
  // wakes only for keys, ticks and its one-second limit.
  if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) == 0) g_wakeFd = wake_[1];
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // Keys come one by one, unechoed.
  if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0) {
    termios raw = g_savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // VMIN and VTIME of 0 make read return at once with whatever is there, possibly nothing, which
    // readKeys allows for.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    g_terminalChanged = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
}

PlayTerminal::~PlayTerminal() {
  if (g_terminalChanged) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  g_terminalChanged = false;
  // The status line is wiped so the output after the program starts on an empty line.
  if (tty_) std::printf("\r\033[K");
  std::fflush(stdout);
  // Cleared before the pipe is closed, so the signal handler cannot write to a closed descriptor.
  g_wakeFd = -1;
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void PlayTerminal::run(std::optional<std::int64_t> forMachineMs) {
  std::optional<Clock::time_point> deadline;
  // Machine time is stretched by the scale: --seconds 10 with a scale of 2 runs for 20 real
  // seconds.
  if (forMachineMs)
    deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double, std::milli>(*forMachineMs * timeScale_));
  while (!quit_ && !g_interrupted) {
    serveMessages();
    Clock::time_point now = Clock::now();
    if (nextTick_ && now >= *nextTick_) {
      *nextTick_ += tickPeriod_;
      // A tick that is due advances by one period to keep a steady rhythm; if the loop fell more
      // than a period behind, the schedule restarts from now instead of firing the missed ticks in
      // a burst.
      if (*nextTick_ < now) *nextTick_ = now + tickPeriod_;
      watchingForTheEnd([this] { controller_->timerTick(); });
      // Going round again serves any messages the tick posted before the deadline or idle checks.
      continue;
    }
    if (deadline && now >= *deadline) break;
    bool idle = controller_->engines().state() == virelo::kNothingOpen;
    {
      std::lock_guard lock(mutex_);
      // The loop ends once no song is open and no message waits; the mutex is held because
      // postMessage may run on another thread.
      if (idle && queue_.empty()) break;
    }
    // Waiting at most a second means a change that posts no message is still noticed.
    Clock::time_point until = now + std::chrono::seconds(1);
    if (nextTick_) until = std::min(until, *nextTick_);
    if (deadline) until = std::min(until, *deadline);
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
    timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000), static_cast<long>(wait.count() % 1'000'000'000)};
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Stdin is left out once its keys have ended; a timeout or an error simply goes round again.
    if (::ppoll(fds, keysOpen_ ? 2 : 1, &timeout, nullptr) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      // Each post writes one byte, so all pending bytes are drained; the pipe is non-blocking, so
      // the read stops when it is empty instead of waiting.
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (keysOpen_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) readKeys();
  }
  if (controller_->engines().state() != virelo::kNothingOpen)
    say("quit at " + PlayTimeTenths(controller_->engines().position()));
}

// Takes one message at a time and releases the lock before handling it, so the handler may post or
// remove messages without deadlock; messages other than graph events are dropped.
void PlayTerminal::serveMessages() {
  for (;;) {
    std::pair<win::UINT, std::intptr_t> message;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      message = queue_.front();
      queue_.pop_front();
    }
    if (message.first == virelo::kGraphEventMessage)
      watchingForTheEnd([&] { controller_->graphEvents(message.second); });
  }
}

template <typename Call>
void PlayTerminal::watchingForTheEnd(Call call) {
  // The position before the call is kept so that a markPlaying run inside the call can say where
  // the song ended; it is reset afterwards, so a song changed by a key says no end.
  if (controller_->engines().isOpen()) endedAt_ = controller_->engines().position();
  call();
  endedAt_.reset();
}

void PlayTerminal::readKeys() {
  char bytes[64];
  ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  // With VMIN of 0 a terminal also reads 0 when nothing was typed, so only a non-terminal stdin is
  // closed on 0 or an error.
  if (n <= 0) {
    // The end of piped keys; a terminal with nothing typed reads 0 too.
    if (!::isatty(STDIN_FILENO)) keysOpen_ = false;
    return;
  }
  // Bytes after a q in the same read are not handled.
  for (ssize_t i = 0; i < n && !quit_; ++i) key(static_cast<unsigned char>(bytes[i]));
}

void PlayTerminal::key(int code) {
  // An arrow key is ESC [ and a letter.
  if (!escape_.empty() || code == 0x1B) {
    escape_ += static_cast<char>(code);
    if (escape_.size() < 3) return;
    std::string sequence = escape_;
    escape_.clear();
    if (sequence == "\x1B[C" || sequence == "\x1B[D")
      seekTo(std::int64_t{controller_->engines().position()} + (sequence == "\x1B[C" ? kSeekStepMs : -kSeekStepMs));
    if (sequence == "\x1B[A" || sequence == "\x1B[B") {
      int level = std::clamp(virelo::getVolumeLevel() + (sequence == "\x1B[A" ? 1 : -1), 0, kHighestVolumeLevel);
      virelo::setVolumeLevel(level);
      say("volume " + std::to_string(level));
    }
    return;
  }
  switch (code) {
    case ' ': controller_->playPause(); break;
    case 'n': controller_->nextSong(); break;
    case 'p': controller_->previousSong(); break;
    case 'q': quit_ = true; break;
    default: break;
  }
}

// Does nothing when no song is open.
void PlayTerminal::seekTo(std::int64_t ms) {
  virelo::EngineTable& engines = controller_->engines();
  if (!engines.isOpen()) return;
  std::int64_t duration = controller_->nowPlaying().durationMs;
  // Clamped to 0 through the duration, or only to 0 when the duration is unknown (0 or less); for
  // example 200000 with a 180000 ms song seeks to 180000.
  std::int64_t target = std::max<std::int64_t>(0, duration > 0 ? std::min(ms, duration) : ms);
  engines.seek(static_cast<std::int32_t>(std::min<std::int64_t>(target, INT32_MAX)));
  redrawSongDisplay();
}

// The first tick comes one full period after the timer starts.
void PlayTerminal::startSongTimer() { nextTick_ = Clock::now() + tickPeriod_; }

void PlayTerminal::stopSongTimer() { nextTick_.reset(); }

// Callable from any thread: the message is queued under the mutex, then the byte wakes run's
// ppoll.
void PlayTerminal::postMessage(win::UINT message, std::intptr_t parameter) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(message, parameter);
  }
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
}

void PlayTerminal::removeQueuedMessages(win::UINT message) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [&](const auto& m) { return m.first == message; });
}

void PlayTerminal::panelChanged(const virelo::PanelState& panel) {
  // A song that shows while the panel has the Play look counts as paused.
  bool paused = panel.showing && panel.look == virelo::PlayLook::Play;
  bool wasPaused = panel_.showing && panel_.look == virelo::PlayLook::Play;
  panel_ = panel;
  if (paused && !wasPaused) say("paused at " + PlayTimeTenths(controller_->engines().position()));
  // Both messages appear only on a change; resumed also needs a song showing, so stopping from a
  // pause prints no "resumed".
  if (!paused && wasPaused && panel.showing) say("resumed at " + PlayTimeTenths(controller_->engines().position()));
  drawStatus();
}

void PlayTerminal::redrawSongDisplay() {
  std::int32_t position = controller_->engines().position();
  virelo::SongRow row = virelo::songRowAt(controller_->lyrics(), position);
  // A lyric line is printed only when it changes; reaching a row with no line clears lyric_
  // without printing.
  if (row.line != lyric_) {
    lyric_ = row.line;
    if (!lyric_.empty()) say("lyric at " + PlayTimeTenths(position) + ": " + ForTerminal(lyric_));
  }
  drawStatus();
}

void PlayTerminal::markPlaying(const virelo::SongRecord* record) {
  lyric_.clear();
  // Whatever the engine's event or poll did next, the song before ended.
  if (endedAt_) say("end of song at " + PlayTimeTenths(*endedAt_));
  endedAt_.reset();
  if (!record) {
    say("stopped");
    return;
  }
  const virelo::SongRecord& now = controller_->nowPlaying();
  // indexOf counts from 0, so the second of five songs prints "playing 2/5".
  say("playing " + std::to_string(group_.indexOf(record) + 1) + "/" + std::to_string(group_.size()) + ": " +
      songName(now) + " [" + PlayTime(now.durationMs) + "]");
}

void PlayTerminal::songCannotStart(virelo::SongGroup& group, virelo::SongRecord* record) {
  say("cannot play " + songName(*record) + ": taken out of the group");
  group.remove(record);
}

bool PlayTerminal::autoPlayLyrics() {
  std::optional<virelo::XData> stored = virelo::ReadXData();
  // Lyrics play automatically unless stored settings exist and turn them off.
  return !stored || stored->autoPlayLyrics != 0;
}

void PlayTerminal::say(const std::string& text) {
  if (tty_) {
    // On a terminal the status line is wiped, the text is printed with its newline, and the last
    // status line is redrawn below it.
    std::printf("\r\033[K%s\n%s", text.c_str(), status_.c_str());
  } else {
    std::printf("%s\n", text.c_str());
  }
  std::fflush(stdout);
}

void PlayTerminal::drawStatus() {
  if (!tty_) return;
  // "paused " is padded to the seven characters of "playing" and "stopped", so the position text
  // stays in the same column.
  std::string state = !panel_.showing ? "stopped" : panel_.look == virelo::PlayLook::Play ? "paused " : "playing";
  status_ = state;
  if (panel_.showing) {
    status_ += " " + PlayTimeTenths(controller_->engines().position()) + " / " + PlayTime(panel_.showing->durationMs);
    if (!lyric_.empty()) status_ += "   " + ForTerminal(lyric_);
  }
  // A line longer than the terminal would wrap, and the next redraw could
  // no longer take it back.
  status_ = terminal::FitToColumns(status_, terminal::TerminalColumns(STDOUT_FILENO) - 1);
  std::printf("\r\033[K%s", status_.c_str());
  std::fflush(stdout);
}

}  // namespace kl570
