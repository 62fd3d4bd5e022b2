#include "platform/win/answers_owed.h"

#include <map>

#include "platform/win/machine.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

// Request -> the time its answer is due; unset while the device works on it.
std::map<const void*, std::optional<HostClock::time_point>>& owed() {
  static auto* answers = new std::map<const void*, std::optional<HostClock::time_point>>;
  return *answers;
}

}  // namespace

void AnswerStarted(const void* request) {
  std::lock_guard lock(WaitLock());
  owed()[request].reset();
}

void AnswerDue(const void* request, std::optional<HostClock::time_point> due) {
  {
    std::lock_guard lock(WaitLock());
    auto it = owed().find(request);
    if (it == owed().end()) return;
    it->second = due;
  }
  WaitCondition().notify_all();
}

void AnswerGiven(const void* request) {
  {
    std::lock_guard lock(WaitLock());
    owed().erase(request);
  }
  WaitCondition().notify_all();
}

bool AnswerOwedBy(HostClock::time_point deadline) {
  // On this computer's own devices a time-out is a time-out.
  if (owed().empty() || !CurrentMachine().simulated()) return false;
  for (const auto& [request, due] : owed())
    if (!due || *due <= deadline) return true;
  return false;
}

}  // namespace win
