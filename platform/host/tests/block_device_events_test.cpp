// Block devices coming and going where no udev announces them: the kernel's
// list of block devices, compared from one look to the next.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/block_device_events.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(BlockListingEvents, SaysWhatCameAndWhatWent) {
  kltest::TempMachine machine;
  fs::path block = fs::path(machine.folder()) / "class-block";
  fs::create_directories(block / "sda");
  // sda is present before the watch starts, so the first take() reports nothing.
  host::BlockListingEvents events(block.string());
  EXPECT_EQ(events.descriptor(), -1);

  struct Step {
    const char* what;
    std::vector<const char*> add, remove;
    bool arrived, removed;
  };
  const Step steps[] = {
      {"nothing happened since the watch began", {}, {}, false, false},
      {"a player plugged in", {"sdb", "sdb1"}, {}, true, false},
      {"asked again, nothing new", {}, {}, false, false},
      {"its partition table read anew", {"sdb2"}, {"sdb1"}, true, true},
      {"the player pulled out", {}, {"sdb", "sdb2"}, false, true},
  };
  // Each step changes the listing and then calls take() once. It must report arrivals and removals
  // since the previous take, with changed set exactly when either happened.
  for (const Step& step : steps) {
    for (const char* name : step.add) fs::create_directories(block / name);
    for (const char* name : step.remove) fs::remove(block / name);
    host::BlockDeviceChange change = events.take();
    EXPECT_EQ(change.arrived, step.arrived) << step.what;
    EXPECT_EQ(change.removed, step.removed) << step.what;
    EXPECT_EQ(change.changed, step.arrived || step.removed) << step.what;
  }
}

TEST(BlockListingEvents, AFolderThatIsNotThereHasNoDevices) {
  kltest::TempMachine machine;
  host::BlockListingEvents events(machine.folder() + "/no-sysfs");
  // A missing folder reads as an empty listing every time, so nothing ever changes.
  EXPECT_FALSE(events.take().changed);
}

}  // namespace
