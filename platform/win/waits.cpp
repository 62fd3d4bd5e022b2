// Waits on events, mutexes and threads, on the machine's time scale. A
// time-out waits for the answers a simulated device owes by then
// (answers_owed.h). An alertable wait first runs the completion routines
// queued for its thread and then answers WAIT_IO_COMPLETION.
#include <chrono>
#include <vector>

#include "platform/win/answers_owed.h"
#include "platform/win/completion_queue.h"
#include "platform/win/last_error.h"
#include "platform/win/sync.h"
#include "platform/win/system.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at objects that change without notice.
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Builds the list of objects once, then loops under WaitLock: on each pass it runs queued
// completion routines if alertable, tries to take the objects, and otherwise sleeps on
// WaitCondition until woken, the deadline or a poll tick. Bad arguments or handles give
// WAIT_FAILED with the last error set.
DWORD waitFor(const HANDLE* handles, DWORD count, bool all, DWORD ms, bool alertable) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Holding shared_ptrs keeps every object alive for the whole wait, even if its handle is closed
  // while the thread sleeps.
  std::vector<std::shared_ptr<Waitable>> objects;
  bool polled = false;
  for (DWORD i = 0; i < count; ++i) {
    auto w = HandleAs<Waitable>(handles[i]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // One polled object is enough to make the whole wait wake every kPollInterval.
    polled = polled || w->polled();
    objects.push_back(std::move(w));
  }
  const DWORD self = GetCurrentThreadId();
  const bool forever = ms == INFINITE;
  // A look without a wait needs no time scale (nor the machine's settings).
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(forever || ms == 0 ? 0 : HostMilliseconds(ms)));
  // Every tryAcquire and giveBack in this file runs under WaitLock, so a wait-all takes its whole
  // set without another wait here taking part of it.
  std::unique_lock lock(WaitLock());
  for (;;) {
    // This is checked before the objects on every pass, so queued routines take precedence over an
    // object that is already signaled.
    if (alertable && HasCompletionRoutines(self)) {
      lock.unlock();
      RunCompletionRoutines();
      return WAIT_IO_COMPLETION;
    }
    // Wait-any takes the first object in array order; if handles 0 and 2 are both signaled, the
    // answer is WAIT_OBJECT_0 and object 2 stays untaken.
    if (!all) {
      for (DWORD i = 0; i < count; ++i) {
        Acquired a = objects[i]->tryAcquire(self);
        if (a == Acquired::Yes) return WAIT_OBJECT_0 + i;
        if (a == Acquired::Abandoned) return WAIT_ABANDONED + i;
      }
    } else {
      bool abandoned = false;
      DWORD taken = 0;
      // Wait-all takes objects in order and stops at the first refusal. For example, with count 3,
      // a refusal by object 2 leaves taken at 2, and objects 1 and 0 are given back.
      for (; taken < count; ++taken) {
        Acquired a = objects[taken]->tryAcquire(self);
        if (a == Acquired::No) break;
        abandoned = abandoned || a == Acquired::Abandoned;
      }
      if (taken == count) return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
      while (taken > 0) objects[--taken]->giveBack(self);
    }
    auto now = Clock::now();
    // Once past the deadline, a device answer still owed by then keeps the wait alive in poll
    // ticks instead of timing out.
    const bool owed = !forever && now >= deadline && AnswerOwedBy(deadline);
    if (!forever && now >= deadline && !owed) return WAIT_TIMEOUT;
    // Infinite waits re-check at least hourly, and waits for an owed answer re-check every
    // kPollInterval.
    auto until = forever ? now + std::chrono::hours(1) : owed ? now + kPollInterval : deadline;
    if (polled) until = std::min(until, now + kPollInterval);
    WaitCondition().wait_until(lock, until);
  }
}

}  // namespace

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return waitFor(&hHandle, 1, false, dwMilliseconds, false);
}

DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable) {
  return waitFor(&hHandle, 1, false, dwMilliseconds, bAlertable);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return waitFor(lpHandles, nCount, bWaitAll, dwMilliseconds, false);
}

// A non-alertable sleep defers to Sleep and answers 0. An alertable one waits on the same
// condition only for completion routines or the deadline.
DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  if (!bAlertable) {
    Sleep(dwMilliseconds);
    return 0;
  }
  const DWORD self = GetCurrentThreadId();
  const bool forever = dwMilliseconds == INFINITE;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(
                                           forever ? 0 : HostMilliseconds(dwMilliseconds)));
  std::unique_lock lock(WaitLock());
  for (;;) {
    if (HasCompletionRoutines(self)) {
      lock.unlock();
      RunCompletionRoutines();
      return WAIT_IO_COMPLETION;
    }
    if (!forever && Clock::now() >= deadline) return 0;
    if (forever)
      WaitCondition().wait(lock);
    else
      WaitCondition().wait_until(lock, deadline);
  }
}

}  // namespace win
