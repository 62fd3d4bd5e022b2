/*
 * Keeps one Qt timer per id, created on first use and parented to this object. Each timer's
 * timeout is re-emitted with its id. Periods are multiplied by the current machine's time scale,
 * so 800 ms at 0.05 runs every 40 ms. The result is rounded and held to at least 1 ms, so a zero
 * period still waits 1 ms.
 */
#include "platform/ui/machine_timers.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/win/machine.h"

namespace ui {

MachineTimers::MachineTimers(QObject* parent) : QObject(parent) {}

void MachineTimers::SetTimer(win::UINT id, win::UINT elapseMs) {
  // operator[] inserts a null pointer for a new id, which the check below replaces with a timer.
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] { emit timeout(id); });
  }
  double scaled = elapseMs * win::CurrentMachine().settings().timeScale;
  timer->start(std::max(1, static_cast<int>(std::lround(scaled))));
}

bool MachineTimers::KillTimer(win::UINT id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || !it->second->isActive()) return false;
  // The timer is stopped but kept, so a later SetTimer with the same id reuses it.
  it->second->stop();
  return true;
}

bool MachineTimers::running(win::UINT id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

}  // namespace ui
