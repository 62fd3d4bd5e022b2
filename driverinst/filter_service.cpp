// InstallFilter and RemoveFilter: the storage filter driver's service.
#include <cstring>

#include "driverinst/debug_output.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/player_identity.h"
#include "driverinst/text_helpers.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/services.h"

namespace pellion {
namespace {

// The buffers the names are copied into: a longer name is refused, since
// a name cut short would name another service or file.
constexpr std::size_t kServiceNameBuffer = 24;
constexpr std::size_t kPathBuffer = win::MAX_PATH;

win::DWORD checkedLength(const char* text, std::size_t buffer, win::DWORD error) {
  return text && std::strlen(text) >= buffer ? error : win::ERROR_SUCCESS;
}

int notInstalled(win::DWORD error) {
  Debug("Kvfilter could not be installed.\n");
  DebugErrorText(error);
  return static_cast<int>(error);
}

int managerNotOpened() {
  win::DWORD error = win::GetLastError();
  Debug("The Service Control Manager could not be opened.\n");
  DebugErrorText(error);
  return static_cast<int>(error);
}

// Takes the service away again after a failed installation. Both handles
// are closed, so that the service goes at once, not when the installer ends.
int abandon(win::SC_HANDLE service, win::SC_HANDLE manager) {
  win::DeleteService(service);
  win::CloseServiceHandle(service);
  win::CloseServiceHandle(manager);
  return 0;
}

}  // namespace

int InstallFilter(const char* serviceName, const char* driverPath) {
  Debug("\nKvfilter.sys Simple Installation Aid\n");
  if (win::DWORD e = checkedLength(serviceName, kServiceNameBuffer, win::ERROR_INVALID_NAME)) return notInstalled(e);
  if (win::DWORD e = checkedLength(driverPath, kPathBuffer, win::ERROR_FILENAME_EXCED_RANGE)) return notInstalled(e);
  win::SC_HANDLE manager = win::OpenSCManagerA(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
  if (!manager) return managerNotOpened();
  win::SC_HANDLE service =
      win::CreateServiceA(manager, serviceName, serviceName, win::SERVICE_ALL_ACCESS, win::SERVICE_FILE_SYSTEM_DRIVER,
                          win::SERVICE_BOOT_START, win::SERVICE_ERROR_NORMAL, driverPath, kFilterLoadOrderGroup,
                          nullptr, nullptr, nullptr, nullptr);
  win::DWORD error = service ? win::ERROR_SUCCESS : win::GetLastError();
  if (error == win::ERROR_SERVICE_EXISTS) {
    service = win::OpenServiceA(manager, serviceName, win::SERVICE_ALL_ACCESS);
    error = service ? win::ERROR_SUCCESS : win::GetLastError();
  }
  if (!service) {
    win::CloseServiceHandle(manager);
    return notInstalled(error);
  }

  char keyPath[win::MAX_PATH];
  FormatInto(keyPath, "SYSTEM\\CurrentControlSet\\Services\\%s", serviceName);
  win::HKEY key;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, keyPath, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) {
    Debug("Key could not be opened for driver.\n");
    return abandon(service, manager);
  }
  // Without ImagePath the driver loads from its default place. A service
  // installed before has none left: that is the state wanted, not a failure.
  win::LONG deleted = win::RegDeleteValueA(key, "ImagePath");
  win::RegCloseKey(key);
  if (deleted != win::ERROR_SUCCESS && deleted != win::ERROR_FILE_NOT_FOUND) {
    Debug("Could not delete ImagePath key\n");
    return abandon(service, manager);
  }
  // A filter running since an earlier installation counts as started.
  if (!win::StartServiceA(service, 0, nullptr) && win::GetLastError() != win::ERROR_SERVICE_ALREADY_RUNNING)
    return abandon(service, manager);
  win::CloseServiceHandle(service);
  win::CloseServiceHandle(manager);
  Debug("Driver successfully installed.\n\n");
  Debug("For the driver to take effect, the system must now be restarted.\n");
  Debug("Please restart the system after closing all applications and saving all data\n");
  return 0;
}

int RemoveFilter(const char* serviceName, const char*) {
  Debug("\nKvfilter.sys Simple Installation Aid\n");
  if (win::DWORD e = checkedLength(serviceName, kServiceNameBuffer, win::ERROR_INVALID_NAME)) return notInstalled(e);
  win::SC_HANDLE manager = win::OpenSCManagerA(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
  if (!manager) return managerNotOpened();
  win::SC_HANDLE service = win::OpenServiceA(manager, serviceName, win::SERVICE_ALL_ACCESS);
  if (!service) {
    win::DWORD error = win::GetLastError();
    win::CloseServiceHandle(manager);
    return notInstalled(error);
  }
  win::DeleteService(service);
  win::CloseServiceHandle(service);
  win::CloseServiceHandle(manager);
  return 0;
}

}  // namespace pellion
