/*
 * Sends a call from a worker by queuing it and blocking until pumpUntil runs it; a call from the
 * owner thread runs inline, and post only queues. The owner must keep pumping, or a sending worker
 * waits forever.
 */
#include "music/core/transfer_ui_thread.h"

namespace virelo {

HeadlessUiThread::HeadlessUiThread() : owner_(std::this_thread::get_id()) {}

std::intptr_t HeadlessUiThread::send(const std::function<std::intptr_t()>& call) {
  if (std::this_thread::get_id() == owner_) return call();
  // The wait state is on the sender's stack; send returns only after the queued call has set done,
  // so the lambda never outlives it.
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  std::intptr_t answer = 0;
  post([&] {
    std::intptr_t a = call();
    std::lock_guard lock(doneMutex);
    answer = a;
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
  return answer;
}

void HeadlessUiThread::post(std::function<void()> call) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(call));
  arrived_.notify_one();
}

void HeadlessUiThread::pumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> call;
    {
      std::unique_lock lock(mutex_);
      arrived_.wait(lock, [&] { return !queue_.empty(); });
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    call();
  }
}

}  // namespace virelo
