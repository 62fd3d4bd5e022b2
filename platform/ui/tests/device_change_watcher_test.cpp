/*
 * Tests the watcher against a temporary simulated machine. Devices there are changed through the
 * device helpers, and a signal spy on deviceChange records the signals. The watcher is created
 * after the machine and any devices that should already be present, so its first snapshot sees
 * them. Each step waits for a signal and checks that the first one recorded is the expected
 * arrival or removal.
 */
#include "platform/ui/device_change_watcher.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/cdrom/disc_description.h"
#include "platform/devices/cdrom/virtual_cd_drive.h"
#include "platform/devices/usb_disks.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/tests/ui_test_main.h"

namespace {

// Each change reaches the watcher through the machine's folders as soon as
// it is made; the wait only bounds a broken watcher.
constexpr int kWaitMs = 10000;

TEST(DeviceChangeWatcher, PluggingAndPullingADiskOfASimulatedMachine) {
  uitest::Application();
  kltest::TempMachine machine;
  ui::DeviceChangeWatcher watcher;
  QSignalSpy changes(&watcher, &ui::DeviceChangeWatcher::deviceChange);

  devices::UsbDiskOptions options;
  options.letter = 'E';
  auto folder = devices::AddUsbDisk(options);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(changes.wait(kWaitMs));
  EXPECT_EQ(changes.takeFirst().at(0).value<win::WPARAM>(), win::DBT_DEVICEARRIVAL);

  ASSERT_TRUE(devices::SetDevicePlugged(*folder, false));
  // The next signal may already be recorded while the spy was waiting for the previous one, so a
  // recorded signal counts without waiting again.
  ASSERT_TRUE(changes.count() > 0 || changes.wait(kWaitMs));
  EXPECT_EQ(changes.takeFirst().at(0).value<win::WPARAM>(), win::DBT_DEVICEREMOVECOMPLETE);

  ASSERT_TRUE(devices::SetDevicePlugged(*folder, true));
  ASSERT_TRUE(changes.count() > 0 || changes.wait(kWaitMs));
  EXPECT_EQ(changes.takeFirst().at(0).value<win::WPARAM>(), win::DBT_DEVICEARRIVAL);
}

TEST(DeviceChangeWatcher, OpeningAndClosingACdTray) {
  uitest::Application();
  kltest::TempMachine machine;
  auto disc = devices::MakeDisc(machine.folder() + "/disc", {2.0, 3.0}, false);
  ASSERT_TRUE(disc);
  auto drive = devices::AddVirtualCdDrive(*disc, 'F');
  ASSERT_TRUE(drive);
  ui::DeviceChangeWatcher watcher;
  QSignalSpy changes(&watcher, &ui::DeviceChangeWatcher::deviceChange);
  // The disc sits in a closed tray when the watcher starts, so ejecting it counts as a removal
  // rather than a new device.
  EXPECT_EQ(ui::SimulatedDevicePresence().count(*drive), 1u);

  ASSERT_TRUE(devices::VirtualCdDrive::At(*drive)->eject());
  ASSERT_TRUE(changes.wait(kWaitMs));
  EXPECT_EQ(changes.takeFirst().at(0).value<win::WPARAM>(), win::DBT_DEVICEREMOVECOMPLETE);
  // With the tray open, the drive drops out of the presence map.
  EXPECT_EQ(ui::SimulatedDevicePresence().count(*drive), 0u);

  ASSERT_TRUE(devices::VirtualCdDrive::At(*drive)->load());
  ASSERT_TRUE(changes.count() > 0 || changes.wait(kWaitMs));
  EXPECT_EQ(changes.takeFirst().at(0).value<win::WPARAM>(), win::DBT_DEVICEARRIVAL);
}

}  // namespace
