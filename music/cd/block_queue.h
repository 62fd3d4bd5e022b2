// The queue between the extraction worker and the encoder thread of an MP3
// extraction: 256 slots of one input block each under one mutex. The
// worker may run up to 128 blocks ahead; the encoder thread drains the
// queue while the drive reads the next chunk, and appends what it encodes
// to the output file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/win/types.h"

namespace virelo {

constexpr int kQueueSlots = 256;
constexpr int kQueueHeadroom = 128;
constexpr int kEncoderWriteFailed = 6;

class BlockQueue {
 public:
  // Encodes one block and writes what it makes: 0, or the error that ends
  // the encoder thread (an encoder's code, or kEncoderWriteFailed).
  using Encode = std::function<int(const short* samples, std::uint32_t count)>;

  BlockQueue(std::uint32_t blockSamples, Encode encode, std::atomic<bool>& cancel);
  ~BlockQueue();
  bool start();  // the encoder thread, below normal priority

  // 0, or the encoder's last result when it has ended or the job is cancelled.
  int push(const short* samples, std::uint32_t count);
  // No more blocks: the encoder drains the queue and ends. Waits up to
  // `waitMs` for that; false when it did not end (it is then told to stop).
  bool finish(win::DWORD waitMs);
  int lastResult() const { return lastResult_; }

 private:
  static win::DWORD threadMain(void* self);
  void run();

  std::uint32_t blockSamples_;
  Encode encode_;
  std::atomic<bool>& cancel_;
  std::vector<std::vector<short>> slots_;
  std::vector<std::uint32_t> counts_;
  int readIndex_ = 0, writeIndex_ = 0, free_ = kQueueSlots;
  std::mutex mutex_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> lastResult_{0};
  win::HANDLE thread_ = nullptr;
};

}  // namespace virelo
