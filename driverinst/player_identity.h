// What Pellion knows of the player it installs, and of the drivers it
// replaces.
#pragma once

namespace pellion {

// The player's USB hardware identifier (vendor 4E58, product 0570).
inline constexpr const char* kPlayerUsbId = "VID_4E58&PID_0570";
// Its SCSI vendor and product identification, blank-padded.
inline constexpr const char* kPlayerScsiVendor = "ORNEX   ";
inline constexpr const char* kPlayerScsiProduct = "KL570           ";

// The INF models section, and the lines added to another INF.
inline constexpr const char* kModelsSection = "Microsoft";
inline constexpr const char* kGenericDeviceLine = "%USB\\Generic.DeviceDesc%=";
inline constexpr const char* kGenericInstallLine = "%USB\\Generic.DeviceDesc%=Generic.install,USB\\";

// The old recovery-mode driver and the class key Windows 9x kept it under.
inline constexpr const char* kRecoveryServiceName = "kvrx3rec";
inline constexpr const char* kRecoveryClassKey = "{6B1E1D22-5E0A-4C8F-9A07-3D2F64B81C55}";

inline constexpr const char* kFilterLoadOrderGroup = "filter";

}  // namespace pellion
