// The progress of long work on a terminal, the same for every command-line
// program of the kit (kl570's transfers and rips, Pendrel's terminal front
// end): a bar per task with what is done of its size, and for bytes the
// speed, with the time left, all on the machine's clock. On a terminal the
// bar is redrawn in place, at most every kRedrawIntervalMs and cut to the
// terminal's width by display columns; anywhere else each step is one
// plain line with the name whole and nothing that depends on the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_output.h"

namespace terminal {

enum class ProgressUnit { Items, Bytes };

// What a progress line shows.
struct ProgressState {
  std::string name;
  ProgressUnit unit = ProgressUnit::Items;
  std::uint64_t size = 0;  // none: the task shows its name only
  std::uint64_t done = 0;
  // The task's place among the job's tasks ("2/5"); total 0: none.
  std::uint64_t jobPosition = 0, jobTotal = 0;
};

// The clock's part of a line on a terminal.
struct ProgressTiming {
  std::uint64_t elapsedMs = 0;  // since the task began
};

// The line for a terminal `columns` wide: it takes at most columns - 1 (the
// last column would wrap on some terminals), the name cut first.
std::string TerminalProgressLine(const ProgressState& state, const ProgressTiming& timing, int columns);
// The line elsewhere: the name whole, no speed and no time.
std::string PlainProgressLine(const ProgressState& state);

class ProgressDisplay {
 public:
  static constexpr std::uint64_t kRedrawIntervalMs = 100;

  explicit ProgressDisplay(std::FILE* stream) : ProgressDisplay(TerminalOutputFor(stream)) {}
  explicit ProgressDisplay(TerminalOutput output) : out_(std::move(output)) {}
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  bool onTerminal() const { return out_.terminal; }

  // The place among the job's tasks of the task that begins next.
  void setJob(std::uint64_t position, std::uint64_t total);
  // A new task and its bar; the bar of the one before is ended. Off a
  // terminal a task with a name starts with a line of its own.
  void begin(std::string_view name, std::uint64_t size, ProgressUnit unit);
  // The name beside the bar (the file in hand), drawn with the next change.
  void setName(std::string_view name);
  // Work done so far: redrawn on a terminal, nothing elsewhere.
  void update(std::uint64_t done);
  // A step of the work over: redrawn on a terminal, a line elsewhere.
  void step(std::uint64_t done);
  // The task over: on a terminal its bar is drawn as it stands and left.
  void end();
  // A line of text of its own; a bar in the way is ended first and comes
  // back with the next change.
  void message(std::string_view text);
  // Ends a bar on the line, so that other output can follow.
  void breakLine();

 private:
  void draw(bool force);
  void printLine();

  TerminalOutput out_;
  ProgressState state_;
  bool active_ = false;
  bool lineOpen_ = false;    // a bar stands on the terminal's current line
  bool drawnOnce_ = false;   // the task's bar has been drawn
  std::uint64_t beganMs_ = 0, drawnMs_ = 0;
  std::uint64_t jobPosition_ = 0, jobTotal_ = 0;  // for the next task
};

}  // namespace terminal
