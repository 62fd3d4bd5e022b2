// Drive letters for the host's volumes as Windows gives them: a volume
// seen before gets its letter back while that letter is free; a new one
// the first free letter from D:. The machine's own drives (C:, Z:, those of
// machine.ini) keep theirs, and a machine.ini drive whose folder is a
// volume's mount point or device node pins that volume to its letter.
// The letters are remembered in the registry, as Windows keeps them under
// HKLM\SYSTEM\MountedDevices ("\DosDevices\E:" = the volume's identity).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/host/host_volumes.h"
#include "platform/win/machine.h"

namespace host {

class LetterMemory {
 public:
  virtual ~LetterMemory() = default;
  // Letter by identity.
  virtual std::map<std::string, char> recall() = 0;
  virtual void remember(const std::string& identity, char letter) = 0;
};

// The current machine's registry.
class RegistryLetterMemory : public LetterMemory {
 public:
  std::map<std::string, char> recall() override;
  void remember(const std::string& identity, char letter) override;
};

// The machine's drives and the volumes', in letter order.
std::vector<win::DriveMapping> AssignDriveLetters(const std::vector<HostVolume>& volumes,
                                                  const std::vector<win::DriveMapping>& machineDrives,
                                                  LetterMemory& memory, const std::string& devFolder = "/dev");

}  // namespace host
