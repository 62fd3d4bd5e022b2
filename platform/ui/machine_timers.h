// A window's timers by id, as SetTimer and KillTimer keep them: setting an
// id again restarts it with the new period, and periods run on the
// machine's clock (a simulated machine at time scale 0.05 fires twenty
// times as often in real time, in the same order).
#pragma once

#include <QObject>
#include <map>

#include "platform/win/types.h"

class QTimer;

namespace ui {

class MachineTimers : public QObject {
  Q_OBJECT
 public:
  explicit MachineTimers(QObject* parent = nullptr);

  void SetTimer(win::UINT id, win::UINT elapseMs);
  // false when the timer was not running.
  bool KillTimer(win::UINT id);
  bool running(win::UINT id) const;

 signals:
  // Each period of a running timer; a one-shot use kills it in its handler.
  void timeout(win::UINT id);

 private:
  std::map<win::UINT, QTimer*> timers_;
};

}  // namespace ui
