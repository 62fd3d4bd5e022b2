/*
 * Tests MachineTimers on a temporary machine through a signal spy on its timeout signal. It checks
 * that ids are kept apart, that killing stops a timer, and that KillTimer reports false for a
 * stopped timer or an unset id.
 */
#include "platform/ui/machine_timers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/testing/temp_machine.h"
#include "platform/ui/tests/ui_test_main.h"

namespace {

TEST(MachineTimers, TimersKeepTheirIdsAndStopWhenKilled) {
  uitest::Application();
  kltest::TempMachine machine;
  ui::MachineTimers timers;
  QSignalSpy fired(&timers, &ui::MachineTimers::timeout);
  timers.SetTimer(1978, 800);
  // Timer 1975 is killed before it can fire, so the first timeout recorded must come from 1978.
  timers.SetTimer(1975, 100);
  EXPECT_TRUE(timers.running(1978));
  EXPECT_TRUE(timers.KillTimer(1975));
  EXPECT_FALSE(timers.KillTimer(1975)) << "a stopped timer is not running";
  EXPECT_FALSE(timers.KillTimer(1974)) << "never set";
  ASSERT_TRUE(fired.wait(10000));
  EXPECT_EQ(fired.takeFirst().at(0).value<win::UINT>(), 1978u);
  // A timer fires again until killed.
  ASSERT_TRUE(fired.wait(10000));
  EXPECT_TRUE(timers.KillTimer(1978));
  EXPECT_FALSE(timers.running(1978));
}

}  // namespace
