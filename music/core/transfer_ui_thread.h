// The user-interface thread as a transfer worker reaches it: a sent call
// runs there while the worker waits for its answer (SendMessage), a posted
// one is queued (PostMessage). A Qt window takes this over with
// blocking-queued and queued calls; HeadlessUiThread serves them from a
// queue that the modal loop of the progress dialog pumps.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace virelo {

class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs the call on the user-interface thread and returns its answer; a
  // call from that thread itself runs at once.
  virtual std::intptr_t send(const std::function<std::intptr_t()>& call) = 0;
  virtual void post(std::function<void()> call) = 0;
};

class HeadlessUiThread : public UiThread {
 public:
  // The thread that makes it is the user-interface thread.
  HeadlessUiThread();

  std::intptr_t send(const std::function<std::intptr_t()>& call) override;
  void post(std::function<void()> call) override;

  // The modal loop: serves queued calls, in order, until `done` answers
  // true (asked after each call). User-interface thread only.
  void pumpUntil(const std::function<bool()>& done);

 private:
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace virelo
