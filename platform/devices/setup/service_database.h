// The services of the NT family as Windows keeps them: one key per service
// under HKLM\SYSTEM\CurrentControlSet\Services with Type, Start,
// ErrorControl, ImagePath, DisplayName, Group, ObjectName and a Security
// sub-key; a key without a numeric Type is no service. Whether a service
// runs is the running system's memory, not the registry's: it is kept in
// the machine's runtime folder (services.state).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace devices {

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

struct ServiceRecord {
  std::string name;  // as the registry spells it
  std::string displayName;
  win::DWORD type = 0;
  win::DWORD start = 0;
  win::DWORD errorControl = 0;
  std::optional<std::string> imagePath;
  std::string group;
  std::string objectName;
  bool markedForDeletion = false;  // DeleteFlag
};

std::optional<ServiceRecord> ReadService(const std::string& name);
std::vector<ServiceRecord> ListServices();
// Writes a new service's key (with its Security sub-key); false when the
// registry cannot be written.
bool WriteService(const ServiceRecord& service);
bool MarkServiceForDeletion(const std::string& name);
// Removes the service's key with everything under it and its run state.
bool RemoveService(const std::string& name);

bool ServiceRunning(const std::string& name);
void SetServiceRunning(const std::string& name, bool running);

// The Windows path of the file a service loads: for a driver its ImagePath
// (\SystemRoot\..., a path below the Windows folder, \??\C:\...) or, without
// one, W\System32\drivers\<name>.sys; for a program the first word of its
// command line.
std::string ServiceImageFile(const ServiceRecord& service);

}  // namespace devices
