/*
 * Runs a device object's requests one at a time on a detached worker thread and lets callers
 * cancel them per thread or all at once. submit queues the work with its completion, records the
 * request as active, and starts drain only when no worker is running. drain pops requests until
 * the queue is empty. An answer with a latency is delivered from its own detached thread after
 * sleeping, so the worker moves on. AnswerStarted, AnswerDue and AnswerGiven report when an answer
 * is owed and when it arrives. handleClosed cancels every active request and waits for the worker
 * to stop before calling closed().
 */
#include "platform/win/device_object.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/win/answers_owed.h"
#include "platform/win/ioctl.h"
#include "platform/win/sync.h"
#include "platform/win/system.h"
#include "platform/win/waitable.h"

namespace win {

// Returns true if cancel() was called before the wait ended. INFINITE waits with no deadline, and
// its due time is the clock's maximum.
bool DeviceRequest::waitForCancel(DWORD ms) const {
  // While it waits the device owes its answer no earlier than the wait's end.
  auto span = std::chrono::duration<double, std::milli>(ms == INFINITE ? 0 : HostMilliseconds(ms));
  auto end = ms == INFINITE ? HostClock::time_point::max()
                            : HostClock::now() + std::chrono::duration_cast<HostClock::duration>(span);
  AnswerDue(this, end);
  bool cancelled;
  {
    std::unique_lock lock(mutex_);
    if (ms == INFINITE)
      cancelledCondition_.wait(lock, [&] { return cancelled_.load(); });
    else
      cancelledCondition_.wait_until(lock, end, [&] { return cancelled_.load(); });
    // Read again after the wait, because wait_until also returns on timeout with the flag still
    // false.
    cancelled = cancelled_.load();
  }
  AnswerDue(this, std::nullopt);
  return cancelled;
}

void DeviceRequest::cancel() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under mutex_ so a waiter testing its predicate cannot miss the notify that
    // follows.
    cancelled_ = true;
  }
  cancelledCondition_.notify_all();
}

// Default for devices that do not override it: fails with ERROR_INVALID_FUNCTION.
DeviceAnswer DeviceObject::control(DWORD, const std::vector<BYTE>&, BYTE*, DWORD, DeviceRequest&) {
  return {ERROR_INVALID_FUNCTION, 0, 0};
}

DeviceAnswer DeviceObject::read(std::uint64_t, BYTE*, DWORD, DeviceRequest&) { return {ERROR_INVALID_FUNCTION, 0, 0}; }

DeviceAnswer DeviceObject::write(std::uint64_t, const BYTE*, DWORD, DeviceRequest&) {
  return {ERROR_INVALID_FUNCTION, 0, 0};
}

std::optional<std::uint64_t> DeviceObject::endOffset() { return std::nullopt; }

bool DeviceObject::overlapped() const { return (flags_ & FILE_FLAG_OVERLAPPED) != 0; }

void DeviceObject::submit(Work work, Completion complete) {
  // The request records the submitting thread so cancel(threadId) can find it.
  auto request = std::make_shared<DeviceRequest>(GetCurrentThreadId());
  AnswerStarted(request.get());
  bool start = false;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(Pending{std::move(work), std::move(complete), request});
    active_.push_back(request);
    // Tested and set under queueMutex_, so at most one drain thread runs per object.
    if (!workerRunning_) start = workerRunning_ = true;
  }
  // shared_from_this keeps the object alive while its worker runs, so the object must be owned by
  // a shared_ptr.
  if (start) std::thread([self = shared_from_this()] { self->drain(); }).detach();
}

void DeviceObject::drain() {
  for (;;) {
    Pending next;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) {
        // Cleared under the lock that submit tests, so a later submit starts a new worker.
        // drained_ wakes handleClosed.
        workerRunning_ = false;
        drained_.notify_all();
        return;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    DeviceAnswer answer;
    // A request cancelled before its turn is answered ERROR_OPERATION_ABORTED without running its
    // work.
    if (next.request->cancelled())
      answer.error = ERROR_OPERATION_ABORTED;
    else
      answer = next.work(*next.request);
    {
      std::lock_guard lock(queueMutex_);
      // Once it is off active_, later cancels no longer reach this request.
      std::erase(active_, next.request);
    }
    if (answer.latencyMs == 0) {
      next.complete(answer);
      AnswerGiven(next.request.get());
    } else {
      auto latency = std::chrono::duration<double, std::milli>(HostMilliseconds(answer.latencyMs));
      AnswerDue(next.request.get(), HostClock::now() + std::chrono::duration_cast<HostClock::duration>(latency));
      // The next request goes on while this answer is on its way.
      std::thread([answer, complete = std::move(next.complete), request = next.request] {
        Sleep(answer.latencyMs);
        complete(answer);
        AnswerGiven(request.get());
      }).detach();
    }
  }
}

// Runs work on the caller's thread, one caller at a time. Its request is never in active_, so
// cancel() cannot reach it. The latency sleep happens after the lock is released.
DeviceAnswer DeviceObject::runNow(const Work& work) {
  DeviceAnswer answer;
  {
    std::lock_guard lock(syncMutex_);
    DeviceRequest request(GetCurrentThreadId());
    answer = work(request);
  }
  if (answer.latencyMs) Sleep(answer.latencyMs);
  return answer;
}

void DeviceObject::cancel(DWORD threadId) {
  std::lock_guard lock(queueMutex_);
  // A threadId of 0 cancels every active request.
  for (auto& r : active_)
    if (threadId == 0 || r->threadId() == threadId) r->cancel();
}

void DeviceObject::handleClosed() {
  cancel(0);
  {
    std::unique_lock lock(queueMutex_);
    // Waits until drain has emptied the queue and exited.
    drained_.wait(lock, [&] { return !workerRunning_; });
  }
  closed();
}

}  // namespace win
