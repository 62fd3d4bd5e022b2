// Inside the layer: the answers of a simulated machine's devices that are
// still on their way. A device of a simulated machine answers in machine
// time: at once, or after the latency it gives. The host's own time spent
// getting there (a worker thread not yet scheduled, a busy host) is no
// machine time, so a timed wait does not end while an answer is owed that
// is due before its time-out. Every function takes WaitLock() itself but
// AnswerOwedBy, whose caller holds it.
#pragma once

#include <chrono>
#include <optional>

namespace win {

using HostClock = std::chrono::steady_clock;

// A queued request: its answer is owed, when is not known yet.
void AnswerStarted(const void* request);
// Its answer is due at `due` (a device latency, or a request waiting to be
// cancelled: HostClock::time_point::max() for one that waits without end),
// or is worked on again (nothing). Nothing for a request that was never
// started (one run on the caller's thread).
void AnswerDue(const void* request, std::optional<HostClock::time_point> due);
// The answer was given (the caller's event is set); waiters look again.
void AnswerGiven(const void* request);
// With WaitLock() held: true when a simulated machine owes an answer that
// is due by `deadline`, or whose time is not known yet.
bool AnswerOwedBy(HostClock::time_point deadline);

}  // namespace win
