/*
 * Builds the text of progress lines and writes them as tasks go on. TerminalProgressLine lays out
 * the job place, bar, counts and, for a settled task, speed and time left, then fits the name into
 * what remains of the width. PlainProgressLine gives the clock-free line for other streams.
 * ProgressDisplay keeps one task's ProgressState between begin() and end(). draw() rate-limits
 * redrawing in place behind a carriage return, and breakLine() closes the line before any other
 * output.
 */
#include "platform/terminal/progress_display.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/terminal/text_columns.h"

namespace terminal {
namespace {

// Speed and time left wait for this much of the task: before it they
// would only be noise.
constexpr std::uint64_t kSettleMs = 1000;
// Below this many columns for the name, the speed and the time left go.
constexpr int kNameColumnsWanted = 12;

// Output longer than 63 characters is cut by snprintf.
std::string Printf(const char* format, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Bar(std::uint64_t done, std::uint64_t size, int width) {
  // A done of 1 of 3 at width 20 gives 1 * 20 / 3 = 6 '#' and 14 '.'. A size of 0 gives an empty
  // bar.
  std::uint64_t filled = size ? std::min(done, size) * static_cast<std::uint64_t>(width) / size : 0;
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(width) - static_cast<std::size_t>(filled), '.');
  return bar + "]";
}

struct ByteUnit {
  double divisor;
  const char* name;
};

// The unit a size reads best in; the counts of a task keep its size's.
ByteUnit UnitFor(std::uint64_t bytes) {
  if (bytes >= (1ull << 30)) return {1024.0 * 1024 * 1024, "GiB"};
  if (bytes >= (1ull << 20)) return {1024.0 * 1024, "MiB"};
  if (bytes >= (1ull << 10)) return {1024.0, "KiB"};
  return {1.0, "B"};
}

// Plain bytes print as whole numbers, larger units with one decimal: 42336000 bytes in MiB give
// 40.4.
std::string Amount(std::uint64_t bytes, const ByteUnit& unit) {
  if (unit.divisor == 1.0) return std::to_string(bytes);
  return Printf("%.1f", static_cast<double>(bytes) / unit.divisor);
}

// "3/10" or "1.2/3.4 MiB".
std::string Counts(std::uint64_t done, const ProgressState& s) {
  if (s.unit == ProgressUnit::Items) return std::to_string(done) + "/" + std::to_string(s.size);
  ByteUnit unit = UnitFor(s.size);
  return Amount(done, unit) + "/" + Amount(s.size, unit) + " " + unit.name;
}

std::string Speed(double bytesPerSecond) {
  // 2621440 B/s reads as 2.5 MiB/s, and 629145 B/s as 614.4 KiB/s.
  ByteUnit unit = UnitFor(static_cast<std::uint64_t>(bytesPerSecond));
  if (unit.divisor == 1.0) return Printf("%.0f B/s", bytesPerSecond);
  return Printf("%.1f %s/s", bytesPerSecond / unit.divisor, unit.name);
}

// 297 s gives 4:57, and 356400 s gives 99:00:00.
std::string Duration(std::uint64_t seconds) {
  if (seconds >= 3600)
    return Printf("%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600, seconds / 60 % 60, seconds % 60);
  return Printf("%" PRIu64 ":%02" PRIu64, seconds / 60, seconds % 60);
}

std::string PadLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string JobText(const ProgressState& s) {
  return s.jobTotal ? std::to_string(s.jobPosition) + "/" + std::to_string(s.jobTotal) + " " : std::string();
}

}  // namespace

std::string TerminalProgressLine(const ProgressState& s, const ProgressTiming& timing, int columns) {
  int width = std::max(columns - 1, 1);
  std::string head = JobText(s);
  if (s.size == 0) return FitToColumns(head + s.name, width);
  std::uint64_t done = std::min(s.done, s.size);
  // Counts are padded to the width of size/size. So 5.0/10.0 MiB takes one leading space beside
  // 10.0/10.0 MiB and keeps its place as done grows.
  head += Bar(done, s.size, columns >= 70 ? 20 : 10) + " " + PadLeft(Counts(done, s), Counts(s.size, s).size());
  // The clock's fields keep their width while the task runs, so the name
  // does not jump about.
  bool settled = timing.elapsedMs >= kSettleMs && done > 0;
  // 5 MiB done in 2000 ms is 2621440 B/s. The 5 MiB left then take 2 s, shown as 0:02.
  double perSecond = settled ? static_cast<double>(done) * 1000.0 / static_cast<double>(timing.elapsedMs) : 0;
  std::string clock;
  if (s.unit == ProgressUnit::Bytes) clock += " " + PadLeft(settled ? Speed(perSecond) : "", 11);
  std::string left;
  if (settled && done < s.size)
    left = Duration(static_cast<std::uint64_t>(static_cast<double>(s.size - done) / perSecond + 0.5)) + " left";
  // A finished task has no time left to keep a place for.
  if (done < s.size) clock += " " + PadLeft(left, 12);
  // An empty field never costs the name a column; a filled one gives way
  // when the name would be left too little.
  int nameRoomWithClock = width - DisplayColumns(head + clock) - 1;
  // At 60 columns, the unsettled item task "Writing Resource Manager..." would have 59 - 37 - 1 =
  // 21 columns beside the clock, under the name's 27. So the blank clock is dropped and the name
  // gets 34 columns, whole.
  if (DisplayColumns(s.name) <= nameRoomWithClock || (settled && nameRoomWithClock >= kNameColumnsWanted))
    head += clock;
  int nameRoom = width - DisplayColumns(head) - 1;
  // When even the head does not fit, it is cut to the width and the name is left out.
  if (nameRoom <= 0 || s.name.empty()) return FitToColumns(head, width);
  return head + " " + FitToColumns(s.name, nameRoom);
}

std::string PlainProgressLine(const ProgressState& s) {
  std::string line = JobText(s);
  // A task with no work done yet shows no bar, so its first plain line is its name alone.
  if (s.size > 0 && s.done > 0) {
    std::uint64_t done = std::min(s.done, s.size);
    line += Bar(done, s.size, 20) + " " + Counts(done, s) + " ";
  }
  line += PrintableText(s.name);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

ProgressDisplay::~ProgressDisplay() { end(); }

void ProgressDisplay::setJob(std::uint64_t position, std::uint64_t total) {
  jobPosition_ = position;
  jobTotal_ = total;
}

void ProgressDisplay::begin(std::string_view name, std::uint64_t size, ProgressUnit unit) {
  // Ending the previous task first leaves its bar on a line of its own. The job place is taken
  // now, so a setJob() during a task counts only for the next one.
  end();
  state_.jobPosition = jobPosition_;
  state_.jobTotal = jobTotal_;
  state_.name = name;
  state_.size = size;
  state_.unit = unit;
  state_.done = 0;
  active_ = true;
  drawnOnce_ = false;
  beganMs_ = out_.clockMs();
  if (out_.terminal) return draw(true);
  // done is 0 here, so the plain line holds the name without a bar.
  if (!state_.name.empty()) printLine();
}

void ProgressDisplay::setName(std::string_view name) { state_.name = name; }

void ProgressDisplay::update(std::uint64_t done) {
  if (!active_) return;
  state_.done = done;
  // draw() returns at once off a terminal, so update() writes nothing there.
  draw(false);
}

void ProgressDisplay::step(std::uint64_t done) {
  if (!active_) return;
  state_.done = done;
  if (out_.terminal) return draw(false);
  printLine();
}

void ProgressDisplay::printLine() {
  std::string line = PlainProgressLine(state_) + "\n";
  std::fputs(line.c_str(), out_.stream);
  std::fflush(out_.stream);
}

void ProgressDisplay::end() {
  if (!active_) return;
  // Forced, so the final state shows even within the redraw interval.
  draw(true);
  breakLine();
  active_ = false;
}

void ProgressDisplay::message(std::string_view text) {
  // breakLine() clears lineOpen_, so the next draw() is not held back by the interval and the bar
  // comes back.
  breakLine();
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), out_.stream);
  std::fflush(out_.stream);
}

void ProgressDisplay::breakLine() {
  if (!lineOpen_) return;
  std::fputc('\n', out_.stream);
  std::fflush(out_.stream);
  lineOpen_ = false;
}

void ProgressDisplay::draw(bool force) {
  if (!active_ || !out_.terminal) return;
  std::uint64_t now = out_.clockMs();
  // A bar that another line pushed away comes back at once.
  if (!force && lineOpen_ && drawnOnce_ && now - drawnMs_ < kRedrawIntervalMs) return;
  // The carriage return goes back to the line's start, and \033[K clears whatever a longer earlier
  // line left behind.
  std::string line = "\r" + TerminalProgressLine(state_, {now - beganMs_}, out_.columns()) + "\033[K";
  std::fputs(line.c_str(), out_.stream);
  std::fflush(out_.stream);
  lineOpen_ = drawnOnce_ = true;
  drawnMs_ = now;
}

}  // namespace terminal
