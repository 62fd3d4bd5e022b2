// CheckServiceName: takes away a driver service an earlier installation
// left (on Windows 9x the old recovery-mode driver's class).
#include <cstring>

#include "driverinst/debug_output.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/player_identity.h"
#include "driverinst/registry_values.h"
#include "driverinst/text_helpers.h"
#include "driverinst/windows_version.h"
#include "platform/win/ansi_text.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/services.h"

namespace pellion {
namespace {

constexpr const char* kClassRoot9x = "System\\CurrentControlSet\\Services\\Class\\";

// On the NT family the result is 0 when the manager cannot be opened, when no such service exists
// or when it was deleted; it is 1 when the service exists but cannot be opened or deleted.
int checkNtService(const char* serviceName) {
  Debug("\nOpening Service Manager");
  win::SC_HANDLE manager =
      win::OpenSCManagerA(nullptr, nullptr, win::SC_MANAGER_CONNECT | win::SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) {
    Debug("\nFailed to open Service Manager\n");
    return 0;
  }
  Debug("\nChecking for existing service");
  // Only whether the service is there counts: a display name longer than
  // the buffer is as good as one that fits.
  char display[257];
  win::DWORD size = sizeof display;
  if (!win::GetServiceDisplayNameA(manager, serviceName, display, &size) &&
      win::GetLastError() != win::ERROR_INSUFFICIENT_BUFFER) {
    Debug("\nService not found\n");
    win::CloseServiceHandle(manager);
    return 0;
  }
  Debug("\nExisting service name found\n");
  win::SC_HANDLE service = win::OpenServiceA(manager, serviceName, win::SERVICE_ALL_ACCESS);
  if (!service) {
    Debug("\nFailed to open a handle to the service");
    win::CloseServiceHandle(manager);
    return 1;
  }
  Debug("\nOpened service handle OK; stopping service");
  win::SERVICE_STATUS status;
  // A failed stop is only logged. The deletion is tried anyway, and its result alone decides the
  // return value.
  Debug(win::ControlService(service, win::SERVICE_CONTROL_STOP, &status) ? "\nService stopped"
                                                                         : "\nFailed to stop service");
  bool deleted = win::DeleteService(service);
  Debug(deleted ? "\nService deleted\n" : "\nFailed to delete service\n");
  win::CloseServiceHandle(service);
  win::CloseServiceHandle(manager);
  return deleted ? 0 : 1;
}

// On Windows 9x only the recovery driver's name is acted on. Once its GUID class key opens, the
// result is 1 whatever the deletes that follow achieve.
int checkWin9xService(const char* serviceName) {
  Debug("\nChecking for service\n");
  if (!EqualsNoCase(serviceName, kRecoveryServiceName)) return 0;
  char classKey[win::MAX_PATH];
  FormatInto(classKey, "%s%s", kClassRoot9x, kRecoveryClassKey);
  win::HKEY key;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, classKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return 0;
  Debug("Service class found\n");
  char className[128];
  // This is read before the GUID key is deleted, because this name is the only way to find the
  // second class key, which is named after it.
  bool named = ReadTextValue(key, "Class", className, sizeof className);
  win::RegCloseKey(key);
  if (win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, classKey) == win::ERROR_SUCCESS) Debug("Service class deleted\n");
  // Without a class name of its own the path would name every class.
  char byName[win::MAX_PATH];
  // A name holding a path separator would reach below another key, so such names are passed over,
  // as is a name whose path cannot be formatted.
  if (named && *className && win::LastPathSeparator(className) == std::string_view::npos && FormatInto(byName, "%s%s", kClassRoot9x, className) &&
      win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, byName) == win::ERROR_SUCCESS)
    Debug("Service deleted\n");
  return 1;
}

}  // namespace

// The platform family picks the check. On both, 0 means no old service was found or, on NT, that
// it is now gone.
int CheckServiceName(const char* serviceName) {
  return IsNtFamily() ? checkNtService(serviceName) : checkWin9xService(serviceName);
}

}  // namespace pellion
