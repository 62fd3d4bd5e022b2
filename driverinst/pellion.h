// Pellion: the driver-installation library an installer loads. Every
// export does its whole job and returns; nothing is kept between calls.
// Strings are narrow (the machine's ANSI code page) and zero-terminated;
// diagnostics go only to the debugger output. (On Windows these use the
// system libraries' calling convention; ELF has only one.)
#pragma once

#include <cstdint>

extern "C" {

// Driver registration.
int RegisterInf(const char* directory, const char* fileName);
int UpdateInf(const char* directory, const char* fileName);
int CopyKvumsInfVIDPIDs(const char* infPath, const char* outputPath);
int CheckServiceName(const char* serviceName);
int InstallFilter(const char* serviceName, const char* driverPath);
int RemoveFilter(const char* serviceName, const char* unused);

// Removal of older players. displayName is a buffer of 128 bytes.
int FindLegacyPlayers(std::uint16_t* index, char* displayName);
int RemoveInstalledLegacyPlayer(int index, char* displayName);
int RemoveLegacyPlayerHook();
int RemoveLegacyPlayerDrivers();
int RemoveLegacyPlayerRemnants(int index);
int RemovePlayerRemnants(const char* productName);
int RemoveDeviceForDeviceType(const char* hardwareIdPrefix, int deviceType);
int RemoveDeviceRegEntries();
int RemoveVolumeRegEntries();
}
