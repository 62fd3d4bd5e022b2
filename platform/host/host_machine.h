// The real Linux computer. Z: is the root folder; C: is a folder of the
// kit's writable place (host_kit.h: the programs' folders with their DATA\),
// which also holds the registry; every disk partition and CD drive has a
// letter from D: up (host_drive_letters.h), mounted or not. The user's
// $XDG_CONFIG_HOME/kl570/machine.ini may add drives (or pin a volume to a
// letter) and settings.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/host/block_device_events.h"
#include "platform/host/host_kit.h"
#include "platform/host/host_volumes.h"
#include "platform/sim/machine_ini.h"

namespace host {

class HostMachine : public win::Machine {
 public:
  HostMachine();
  ~HostMachine() override;

  bool simulated() const override { return false; }
  win::MachineSettings settings() const override { return description_.settings; }
  // Looked at again when the mounts changed or a block device came, went
  // or changed.
  std::vector<win::DriveMapping> drives() const override;
  std::string registryFolder() const override;
  std::string runtimeFolder() const override;
  std::vector<win::ProgramEntry> programs() const override { return description_.programs; }

  // The writable place: $XDG_DATA_HOME/kl570, or the kit's own.
  const std::string& dataFolder() const { return dataFolder_; }

 private:
  bool devicesChanged() const;

  sim::MachineDescription description_;
  std::string dataFolder_;
  mutable std::mutex mutex_;
  mutable int mountInfoFd_ = -1;
  std::unique_ptr<BlockDeviceEvents> blockDevices_;
  mutable std::optional<std::vector<win::DriveMapping>> drives_;
};

}  // namespace host
