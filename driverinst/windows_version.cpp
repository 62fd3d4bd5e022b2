/*
 * Answers platform questions from a fresh GetVersionExA call each time; the size field must be set
 * before that call.
 */
#include "driverinst/windows_version.h"

#include "platform/win/system.h"

namespace pellion {
namespace {

win::OSVERSIONINFOA version() {
  win::OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  win::GetVersionExA(&info);
  return info;
}

}  // namespace

bool IsNtFamily() { return version().dwPlatformId == win::VER_PLATFORM_WIN32_NT; }

bool IsWindowsMe() {
  win::OSVERSIONINFOA v = version();
  // Checks no platform ID, only version 4 with minor number 90 or more.
  return v.dwMajorVersion == 4 && v.dwMinorVersion >= 90;
}

bool IsWindows9598() {
  win::OSVERSIONINFOA v = version();
  return v.dwPlatformId != win::VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4 && v.dwMinorVersion <= 10;
}

}  // namespace pellion
