// The exports of Pellion's shared library, each the namespace's function.
#include "driverinst/pellion.h"
#include "driverinst/pellion_internal.h"

// Gives each wrapper C linkage and default visibility, so the installer finds it by its plain name
// even in a library built with hidden visibility.
#define PELLION_EXPORT extern "C" __attribute__((visibility("default")))

// Each export only forwards its arguments to pellion and returns that result unchanged.
// RegisterInf and UpdateInf give 0 on success and -1 on failure.
PELLION_EXPORT int RegisterInf(const char* directory, const char* fileName) {
  return pellion::RegisterInf(directory, fileName);
}
PELLION_EXPORT int UpdateInf(const char* directory, const char* fileName) {
  return pellion::UpdateInf(directory, fileName);
}
// Returns 0 when the output file cannot be opened and 1 otherwise, even if the INF did not open.
PELLION_EXPORT int CopyKvumsInfVIDPIDs(const char* infPath, const char* outputPath) {
  return pellion::CopyKvumsInfVIDPIDs(infPath, outputPath);
}
PELLION_EXPORT int CheckServiceName(const char* serviceName) { return pellion::CheckServiceName(serviceName); }
PELLION_EXPORT int InstallFilter(const char* serviceName, const char* driverPath) {
  return pellion::InstallFilter(serviceName, driverPath);
}
// The second argument is passed through, though RemoveFilter never reads it.
PELLION_EXPORT int RemoveFilter(const char* serviceName, const char* unused) {
  return pellion::RemoveFilter(serviceName, unused);
}
// Returns 1 with index and displayName filled, or 0 when no player is found or a pointer is null.
PELLION_EXPORT int FindLegacyPlayers(std::uint16_t* index, char* displayName) {
  return pellion::FindLegacyPlayers(index, displayName);
}
// May overwrite displayName with the first product's short name, so the caller's copy can change.
PELLION_EXPORT int RemoveInstalledLegacyPlayer(int index, char* displayName) {
  return pellion::RemoveInstalledLegacyPlayer(index, displayName);
}
PELLION_EXPORT int RemoveLegacyPlayerHook() { return pellion::RemoveLegacyPlayerHook(); }
PELLION_EXPORT int RemoveLegacyPlayerDrivers() { return pellion::RemoveLegacyPlayerDrivers(); }
// Returns 0 on every path.
PELLION_EXPORT int RemoveLegacyPlayerRemnants(int index) { return pellion::RemoveLegacyPlayerRemnants(index); }
PELLION_EXPORT int RemovePlayerRemnants(const char* productName) { return pellion::RemovePlayerRemnants(productName); }
PELLION_EXPORT int RemoveDeviceForDeviceType(const char* hardwareIdPrefix, int deviceType) {
  return pellion::RemoveDeviceForDeviceType(hardwareIdPrefix, deviceType);
}
PELLION_EXPORT int RemoveDeviceRegEntries() { return pellion::RemoveDeviceRegEntries(); }
PELLION_EXPORT int RemoveVolumeRegEntries() { return pellion::RemoveVolumeRegEntries(); }
