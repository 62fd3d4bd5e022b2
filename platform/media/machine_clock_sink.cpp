/*
 * Plays decoded audio at the machine's pace. element() builds a bin of converter, resampler, caps
 * filter and appsink, and the first run() starts one thread that pulls samples from the appsink in
 * consume() and hands each to play(). play() cuts each buffer into 10 ms pieces, records and
 * counts each piece, and finishPiece() then waits until that piece's planned host time, which
 * planHostNs() derives from an anchor and the time scale. pause(), seek() and the destructor
 * change the shared state under mutex_ and wake the thread; a seek bumps generation_, so a piece
 * or end of stream from before it is dropped.
 */
#include "platform/media/machine_clock_sink.h"

// Before GLib, whose TRUE and FALSE are macros.
#include "platform/win/machine.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/media/sink_recording.h"

namespace media {
namespace {

// Counts frames handed to the card by every sink in this process; CardFramesPlayed() reads it.
std::atomic<std::uint64_t> g_framesPlayed{0};

// Two bytes per 16-bit sample times two channels: 4 bytes per interleaved frame.
constexpr std::int64_t kBytesPerFrame = 2 * kCardChannels;
// The card takes the stream in pieces of 10 ms: the step of its position
// and the longest it goes on after a pause or a seek.
constexpr std::int64_t kPieceFrames = kCardRate / 100;
// Decoded buffers the card may hold ahead of what it plays.
constexpr guint kQueuedBuffers = 4;
// A pull gives up after this (host time) to look at pauses and seeks.
constexpr GstClockTime kPullWait = 20 * GST_MSECOND;
// A piece that comes this much later than planned (the graph could not
// keep up) starts the clock afresh rather than rush to catch up.
constexpr std::int64_t kUnderrunNs = 20'000'000;

// Read from the steady clock, the clock finishPiece() waits on, so a time from planHostNs() can
// serve directly as a wait deadline.
std::int64_t hostNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::uint64_t CardFramesPlayed() { return g_framesPlayed.load(); }

// A time scale that is zero or negative falls back to 1.0 (real time), so planHostNs() never plans
// empty or backward intervals.
MachineClockSink::MachineClockSink(std::string recordTo) : recordTo_(std::move(recordTo)) {
  double scale = win::CurrentMachine().settings().timeScale;
  timeScale_ = scale > 0 ? scale : 1.0;
}

// quit_ ends every wait in consume(), play() and finishPiece(). A pull already in progress returns
// within its 20 ms timeout, so the join can wait that long.
MachineClockSink::~MachineClockSink() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The bin is made once and cached. If any factory fails, each element that was made is sunk and
// released and nothing is cached, so a later call tries again.
GstElement* MachineClockSink::element() {
  if (bin_) return bin_;
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* format = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!convert || !resample || !format || !sink) {
    for (GstElement* e : {convert, resample, format, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    return nullptr;
  }
  // What the card is given is what it records: no dither noise on the way.
  g_object_set(convert, "dithering", 0, "noise-shaping", 0, nullptr);
  // Fixing the output to S16LE stereo at kCardRate makes the converter and resampler adapt any
  // decoded stream, so play() can read raw interleaved int16 frames.
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kCardRate,
                                      "channels", G_TYPE_INT, kCardChannels, "layout", G_TYPE_STRING, "interleaved",
                                      nullptr);
  g_object_set(format, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // With sync off the appsink does not pace by the pipeline clock; play() does. A bounded queue
  // that never drops makes the upstream graph block while the card is slow or paused.
  g_object_set(sink, "sync", FALSE, "max-buffers", kQueuedBuffers, "drop", FALSE, "enable-last-sample", FALSE,
               nullptr);
  bin_ = gst_bin_new("machine-sound-card");
  gst_bin_add_many(GST_BIN(bin_), convert, resample, format, sink, nullptr);
  gst_element_link_many(convert, resample, format, sink, nullptr);
  // The ghost pad exposes the converter's input as the bin's own sink pad, so playbin links to the
  // bin as a whole.
  GstPad* input = gst_element_get_static_pad(convert, "sink");
  gst_element_add_pad(bin_, gst_ghost_pad_new("sink", input));
  gst_object_unref(input);
  appsink_ = sink;
  return bin_;
}

void MachineClockSink::setEnded(std::function<void()> ended) {
  std::lock_guard lock(mutex_);
  ended_ = std::move(ended);
}

// The thread starts only on the first run after element() succeeded; later runs only set running_
// and wake it.
void MachineClockSink::run() {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    if (!started_ && appsink_) {
      started_ = true;
      thread_ = std::thread([this] { consume(); });
    }
  }
  changed_.notify_all();
}

// held_ keeps the position at the moment of pausing; positionSeconds() reports it, and
// finishPiece() resumes the rest of the piece from it.
void MachineClockSink::pause() {
  {
    std::lock_guard lock(mutex_);
    held_ = positionLocked();
    running_ = false;
  }
  changed_.notify_all();
}

double MachineClockSink::positionSeconds() {
  std::lock_guard lock(mutex_);
  return positionLocked();
}

// At time scale 0.05, 5 ms of host time into a piece is 0.1 s of machine time, which is then
// clamped to the piece's 0.01 s.
double MachineClockSink::positionLocked() const {
  if (!running_ || !inPiece_) return held_;
  double elapsed = static_cast<double>(hostNs() - pieceHostNs_) / 1e9 / timeScale_;
  return pieceStart_ + std::clamp(elapsed, 0.0, pieceSeconds_);
}

// pullMutex_ is taken before mutex_, the same order consume() uses, so no pull can be half done
// here. A sample pulled before this seek carries the old generation and is dropped. The bumped
// generation ends any wait in finishPiece(), and drained_ is cleared so the end can be reported
// again.
bool MachineClockSink::seek(GstElement* pipeline, double seconds) {
  std::lock_guard pull(pullMutex_);
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    held_ = seconds;
    inPiece_ = false;
    anchored_ = false;
    drained_ = false;
  }
  changed_.notify_all();
  // For example, 4.5 s becomes 4,500,000,000 ns. ACCURATE asks for the exact position rather than
  // a nearby keyframe.
  auto at = static_cast<gint64>(seconds * static_cast<double>(GST_SECOND));
  return gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at) != FALSE;
}

// For example, 441 frames at time scale 0.05 are 10 ms × 0.05, which is 500,000 ns past the
// anchor.
std::int64_t MachineClockSink::planHostNs(std::int64_t frames) const {
  return anchorHostNs_ + static_cast<std::int64_t>(static_cast<double>(frames) * 1e9 / kCardRate * timeScale_);
}

// The thread sleeps while paused or once the end is played. Otherwise it pulls with a 20 ms
// timeout so that pauses, seeks and quitting are noticed; mutex_ is released during the pull
// because the pull may block.
void MachineClockSink::consume() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || (running_ && !drained_); });
    if (quit_) return;
    lock.unlock();
    GstSample* sample = nullptr;
    unsigned generation = 0;
    bool ended = false;
    {
      std::lock_guard pull(pullMutex_);
      // generation_ is read while pullMutex_ is still held, so it is the generation the pulled
      // sample belongs to.
      sample = gst_app_sink_try_pull_sample(GST_APP_SINK(appsink_), kPullWait);
      ended = !sample && gst_app_sink_is_eos(GST_APP_SINK(appsink_));
      std::lock_guard state(mutex_);
      generation = generation_;
    }
    lock.lock();
    if (sample) {
      play(lock, sample, generation);
      lock.unlock();
      gst_sample_unref(sample);
      lock.lock();
    } else if (ended && generation == generation_ && !drained_) {
      // This runs only when no sample came, the appsink is at end of stream, no seek came since
      // the pull, and the end was not reported yet. drained_ then parks the thread until a seek.
      drained_ = true;
      // The callback is copied and called without mutex_, so it can call positionSeconds() or
      // pause() without deadlocking.
      std::function<void()> report = ended_;
      lock.unlock();
      if (report) report();
      lock.lock();
    }
  }
}

// anchorFrames_ already counts the piece, so the deadline is the piece's end. After a pause and
// resume, the sink re-anchors at the current host time with only what remains of the piece,
// measured from held_. For example, a 10 ms piece paused 4 ms in resumes with 0.006 s left, which
// is 265 frames.
bool MachineClockSink::finishPiece(std::unique_lock<std::mutex>& lock, unsigned generation) {
  for (;;) {
    std::chrono::steady_clock::time_point due{std::chrono::nanoseconds(planHostNs(anchorFrames_))};
    // The predicate is still false when the deadline passes, so the piece has played; true means a
    // quit, a seek or a pause.
    if (!changed_.wait_until(lock, due, [&] { return quit_ || !running_ || generation != generation_; })) return true;
    if (quit_ || generation != generation_) return false;
    // Paused where the piece stood (pause() kept it): the rest of the
    // piece plays on resume.
    changed_.wait(lock, [&] { return quit_ || running_ || generation != generation_; });
    if (quit_ || generation != generation_) return false;
    double rest = std::max(0.0, pieceStart_ + pieceSeconds_ - held_);
    anchored_ = true;
    anchorHostNs_ = hostNs();
    anchorFrames_ = std::llround(rest * kCardRate);
    pieceStart_ = held_;
    pieceSeconds_ = rest;
    pieceHostNs_ = anchorHostNs_;
  }
}

// Medium time comes from the buffer's PTS mapped through its segment, so after a seek start is the
// seek position. Without a valid PTS, start continues from held_.
void MachineClockSink::play(std::unique_lock<std::mutex>& lock, GstSample* sample, unsigned generation) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!buffer) return;
  double start = held_;
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    guint64 streamTime = gst_segment_to_stream_time(gst_sample_get_segment(sample), GST_FORMAT_TIME,
                                                    GST_BUFFER_PTS(buffer));
    if (GST_CLOCK_TIME_IS_VALID(streamTime)) start = static_cast<double>(streamTime) / GST_SECOND;
  }
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
  // A trailing partial frame is ignored.
  auto frames = static_cast<std::int64_t>(map.size) / kBytesPerFrame;
  const auto* data = reinterpret_cast<const std::int16_t*>(map.data);
  std::int64_t done = 0;
  while (done < frames && !quit_ && generation == generation_) {
    // The anchor is dropped so that after a resume the clock starts afresh instead of rushing
    // through the time spent paused.
    if (!running_) {
      changed_.wait(lock, [&] { return quit_ || running_ || generation != generation_; });
      anchored_ = false;
      continue;
    }
    std::int64_t n = std::min(kPieceFrames, frames - done);
    std::int64_t now = hostNs();
    // The clock re-anchors on the first piece after a start, seek or resume, and when the plan is
    // more than 20 ms behind. Otherwise pieces follow the plan back to back, so lateness from one
    // wait does not add up.
    if (!anchored_ || now > planHostNs(anchorFrames_) + kUnderrunNs) {
      anchored_ = true;
      anchorHostNs_ = now;
      anchorFrames_ = 0;
    }
    inPiece_ = true;
    // For example, the third piece (done = 882) of a sample starting at 1.0 s starts at 1.02 s.
    pieceStart_ = start + static_cast<double>(done) / kCardRate;
    pieceSeconds_ = static_cast<double>(n) / kCardRate;
    pieceHostNs_ = planHostNs(anchorFrames_);
    // A piece is recorded and counted when it is handed over, before its time has passed.
    if (!recordTo_.empty()) RecordCardOutput(recordTo_, data + done * kCardChannels, static_cast<std::size_t>(n));
    g_framesPlayed += static_cast<std::uint64_t>(n);
    anchorFrames_ += n;
    done += n;
    // On a seek or quit the rest of the sample is dropped; seek() has already cleared the piece
    // state.
    if (!finishPiece(lock, generation)) break;
    inPiece_ = false;
    // Between pieces the position is exact; after the last piece of a three-second song it is 3.0.
    held_ = pieceStart_ + pieceSeconds_;
  }
  gst_buffer_unmap(buffer, &map);
}

}  // namespace media
