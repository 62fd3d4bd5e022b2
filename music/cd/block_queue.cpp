/*
 * A fixed ring of sample blocks carries audio from a producer calling push to a
 * below-normal-priority thread that passes each block to the Encode callback and stops at the
 * first nonzero result. push waits until enough slots are free, then copies into the write slot.
 * run takes the read slot under the same mutex and encodes it outside the lock. start must come
 * before push, because push returns at once while running_ is false. finish or the destructor ends
 * the thread, and lastResult_ keeps the result that stopped it.
 */
#include "music/cd/block_queue.h"

#include <algorithm>
#include <cstring>

#include "platform/win/files.h"
#include "platform/win/sync.h"
#include "platform/win/system.h"

namespace virelo {

BlockQueue::BlockQueue(std::uint32_t blockSamples, Encode encode, std::atomic<bool>& cancel)
    : blockSamples_(blockSamples),
      encode_(std::move(encode)),
      cancel_(cancel),
      slots_(kQueueSlots, std::vector<short>(blockSamples)),
      counts_(kQueueSlots, 0) {}

// stop_ makes the thread quit after its current block without draining the ring; the wait keeps
// `this` alive for threadMain.
BlockQueue::~BlockQueue() {
  if (thread_) {
    stop_ = true;
    win::WaitForSingleObject(thread_, win::INFINITE);
    win::CloseHandle(thread_);
  }
}

bool BlockQueue::start() {
  running_ = true;
  thread_ = win::CreateThread(nullptr, 0, &BlockQueue::threadMain, this, 0, nullptr);
  if (!thread_) {
    // With running_ false, every later push returns lastResult_ without queuing.
    running_ = false;
    return false;
  }
  win::SetThreadPriority(thread_, win::THREAD_PRIORITY_BELOW_NORMAL);
  return true;
}

win::DWORD BlockQueue::threadMain(void* self) {
  static_cast<BlockQueue*>(self)->run();
  return 0;
}

void BlockQueue::run() {
  while (!cancel_ && !stop_) {
    int slot = -1;
    {
      std::lock_guard lock(mutex_);
      // free_ below kQueueSlots means at least one filled slot; 256 free means empty.
      if (free_ < kQueueSlots) {
        slot = readIndex_;
        readIndex_ = (readIndex_ + 1) % kQueueSlots;
        ++free_;
      }
    }
    if (slot < 0) {
      // finished_ counts only once the ring is empty, so blocks pushed before finish are still
      // encoded.
      if (finished_) break;
      win::Sleep(50);
      continue;
    }
    // The worker keeps 127 slots free at least, so the slot just taken is
    // not filled again while it is encoded.
    int rc = encode_(slots_[static_cast<std::size_t>(slot)].data(), counts_[static_cast<std::size_t>(slot)]);
    if (rc != 0) {
      // push sees running_ drop after this and returns rc to the producer.
      lastResult_ = rc;
      break;
    }
  }
  running_ = false;
}

int BlockQueue::push(const short* samples, std::uint32_t count) {
  if (!running_ || cancel_) return lastResult_;
  for (;;) {
    int freeNow;
    {
      std::lock_guard lock(mutex_);
      freeNow = free_;
    }
    if (freeNow >= kQueueHeadroom) break;
    if (cancel_ || !running_) return lastResult_;
    win::Sleep(50);
  }
  std::lock_guard lock(mutex_);
  // Input longer than a block is cut to blockSamples_ samples.
  std::uint32_t n = std::min(count, blockSamples_);
  std::memcpy(slots_[static_cast<std::size_t>(writeIndex_)].data(), samples, n * sizeof(short));
  counts_[static_cast<std::size_t>(writeIndex_)] = n;
  writeIndex_ = (writeIndex_ + 1) % kQueueSlots;
  --free_;
  return 0;
}

bool BlockQueue::finish(win::DWORD waitMs) {
  finished_ = true;
  if (!thread_) return true;
  bool ended = win::WaitForSingleObject(thread_, waitMs) == win::WAIT_OBJECT_0;
  if (!ended) {
    // On timeout the queued blocks are dropped; the thread ends after its current block.
    stop_ = true;
    win::WaitForSingleObject(thread_, win::INFINITE);
  }
  win::CloseHandle(thread_);
  thread_ = nullptr;
  return ended;
}

}  // namespace virelo
