// The system's device setup classes, in the registry's text form.
#pragma once

namespace win {

inline constexpr const char* kUsbDeviceClass = "{36FC9E60-C465-11CF-8056-444553540000}";
inline constexpr const char* kDiskDriveClass = "{4D36E967-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kScsiAdapterClass = "{4D36E97B-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kVolumeClass = "{71A27CDD-812A-11D0-BEC7-08002BE2092F}";

}  // namespace win
