// The service control manager over the machine's service keys.
#include "platform/win/services.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/devices/setup/service_database.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/kernel_object.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"

namespace win {
namespace {

// Longest service or display name accepted, in characters: a 256-character name passes, while 257
// fails in validName and in CreateServiceA's display-name check.
constexpr std::size_t kLongestServiceName = 256;
// What a user who is no administrator may ask for.
constexpr DWORD kManagerReadAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | 0x20000 /* READ_CONTROL */;
// Service rights a non-administrator may request. mayAsk compares against this mask, so
// SERVICE_START, SERVICE_STOP or DELETE need an administrator.
constexpr DWORD kServiceReadAccess = SERVICE_QUERY_STATUS | 0x1 /* QUERY_CONFIG */ | 0x20000;

// Handle object for an open manager. It carries only the rights granted at open, which
// CreateServiceA checks for SC_MANAGER_CREATE_SERVICE.
class ManagerObject : public KernelObject {
 public:
  DWORD access = 0;
};

// Handle object for an open service. name keys the per-process open count and the record re-read
// on each call, and access holds the rights serviceOf checks. Creating one through
// newServiceHandle counts it, and destroying it uncounts it.
class ServiceObject : public KernelObject {
 public:
  std::string name;
  DWORD access = 0;
  ~ServiceObject() override;
};

// Open service handles of this process, by service name.
std::mutex& countMutex() {
  // Allocated once and never freed, so the mutex and the map outlive static destruction, and
  // service handles released late in exit can still lock and update them.
  static std::mutex& m = *new std::mutex;
  return m;
}
std::map<std::string, int>& openCounts() {
  static std::map<std::string, int>& counts = *new std::map<std::string, int>;
  return counts;
}
int openHandles(const std::string& name) {
  std::lock_guard lock(countMutex());
  // Counts are keyed by the folded name, so handles opened under different spellings of one
  // service share a single count.
  auto it = openCounts().find(devices::FoldedName(name));
  return it == openCounts().end() ? 0 : it->second;
}

// A service marked for deletion goes once nothing holds it.
void removeIfReleased(const std::string& name) {
  auto record = devices::ReadService(name);
  // All three must hold. A marked service that is still running, or still held by another handle
  // in this process, keeps its key and is checked again when the next handle closes.
  if (record && record->markedForDeletion && !devices::ServiceRunning(name) && openHandles(name) == 0)
    devices::RemoveService(name);
}

ServiceObject::~ServiceObject() {
  {
    std::lock_guard lock(countMutex());
    // Entries that reach zero are erased, so openHandles sees a missing name as zero and the map
    // keeps only services with live handles.
    if (--openCounts()[devices::FoldedName(name)] <= 0) openCounts().erase(devices::FoldedName(name));
  }
  // Checked after the count drops and outside the lock, since removeIfReleased takes the lock
  // again through openHandles.
  removeIfReleased(name);
}

SC_HANDLE newServiceHandle(const std::string& name, DWORD access) {
  auto object = std::make_shared<ServiceObject>();
  object->name = name;
  object->access = access;
  {
    std::lock_guard lock(countMutex());
    // Counted before the handle is registered, and the destructor above undoes it, so each live
    // ServiceObject adds exactly one.
    ++openCounts()[devices::FoldedName(name)];
  }
  return RegisterHandle(object);
}

SC_HANDLE failHandle(DWORD code) {
  SetLastError(code);
  return nullptr;
}
BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

bool validName(LPCSTR name) {
  // Null, empty or over 256 characters is invalid, and so is any slash or backslash, checked next.
  if (!name || !*name || std::strlen(name) > kLongestServiceName) return false;
  return !std::strpbrk(name, "\\/");
}

bool mayAsk(DWORD access, DWORD readAccess) {
  // Administrators get any access, others only masks within the read set. Example:
  // SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE (0x5) lies within kManagerReadAccess and
  // passes, while SC_MANAGER_ALL_ACCESS (0xF003F) has bits outside it and is refused.
  return CurrentMachine().settings().administrator || (access & ~readAccess) == 0;
}

std::shared_ptr<ServiceObject> serviceOf(SC_HANDLE h, DWORD needed, std::optional<devices::ServiceRecord>& record) {
  auto service = HandleAs<ServiceObject>(h);
  if (!service) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  // Rights are the ones granted at open. A handle opened for SERVICE_QUERY_STATUS alone fails
  // SERVICE_START with ERROR_ACCESS_DENIED, even for an administrator.
  if ((service->access & needed) != needed) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  // The record is read afresh on every call, so callers see the current keys, including a deletion
  // mark set through another handle.
  record = devices::ReadService(service->name);
  if (!record) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), nullptr;
  return service;
}

void fillStatus(const devices::ServiceRecord& r, SERVICE_STATUS* status) {
  if (!status) return;
  // Reports only running or stopped. Stop is accepted just when the service is running and not
  // boot-start, the same cases ControlService lets through. Exit codes, checkpoint and wait hint
  // stay zero.
  bool running = devices::ServiceRunning(r.name);
  *status = SERVICE_STATUS{r.type,
                           running ? SERVICE_RUNNING : SERVICE_STOPPED,
                           running && r.start != SERVICE_BOOT_START ? SERVICE_ACCEPT_STOP : 0,
                           0,
                           0,
                           0,
                           0};
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  // Checked first, so on a non-NT platform every call fails with ERROR_CALL_NOT_IMPLEMENTED before
  // its arguments are looked at.
  if (CurrentMachine().settings().platformId != VER_PLATFORM_WIN32_NT) return failHandle(ERROR_CALL_NOT_IMPLEMENTED);
  // A null or empty machine name means the local machine; any other name is refused.
  if (lpMachineName && *lpMachineName) return failHandle(ERROR_INVALID_PARAMETER);
  if (lpDatabaseName && !AnsiEqualNoCase(lpDatabaseName, "ServicesActive")) return failHandle(ERROR_INVALID_NAME);
  if (!mayAsk(dwDesiredAccess, kManagerReadAccess)) return failHandle(ERROR_ACCESS_DENIED);
  auto manager = std::make_shared<ManagerObject>();
  manager->access = dwDesiredAccess;
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(manager);
}

SC_HANDLE CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName, DWORD dwDesiredAccess,
                         DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl, LPCSTR lpBinaryPathName,
                         LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                         LPCSTR) {
  auto manager = HandleAs<ManagerObject>(hSCManager);
  if (!manager) return failHandle(ERROR_INVALID_HANDLE);
  if (!(manager->access & SC_MANAGER_CREATE_SERVICE)) return failHandle(ERROR_ACCESS_DENIED);
  if (!validName(lpServiceName)) return failHandle(ERROR_INVALID_NAME);
  // Without a display name the service name serves as one, and it is bound by the same length
  // limit.
  std::string display = lpDisplayName && *lpDisplayName ? lpDisplayName : lpServiceName;
  if (display.size() > kLongestServiceName) return failHandle(ERROR_INVALID_NAME);
  bool driver = dwServiceType == SERVICE_KERNEL_DRIVER || dwServiceType == SERVICE_FILE_SYSTEM_DRIVER;
  bool program = dwServiceType == SERVICE_WIN32_OWN_PROCESS || dwServiceType == SERVICE_WIN32_SHARE_PROCESS;
  // Only the four types listed pass. Drivers take any start type up to SERVICE_DISABLED, while
  // programs need SERVICE_AUTO_START or later, so a program with SERVICE_SYSTEM_START (1) fails.
  // Drivers may not have a start name.
  if ((!driver && !program) || dwStartType > SERVICE_DISABLED || (!driver && dwStartType < SERVICE_AUTO_START) ||
      dwErrorControl > SERVICE_ERROR_CRITICAL || !lpBinaryPathName || !*lpBinaryPathName || lpdwTagId ||
      (lpDependencies && *lpDependencies) || (driver && lpServiceStartName))
    return failHandle(ERROR_INVALID_PARAMETER);

  // An existing key, even one only marked for deletion, blocks a new service of that name until it
  // is removed.
  if (auto existing = devices::ReadService(lpServiceName))
    return failHandle(existing->markedForDeletion ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
  // Names and display names share one namespace: the new display name may match no other name or
  // display name, and the new service name may match no other display name.
  for (const devices::ServiceRecord& other : devices::ListServices())
    if (AnsiEqualNoCase(other.name, display) || AnsiEqualNoCase(other.displayName, display) ||
        AnsiEqualNoCase(other.displayName, lpServiceName))
      return failHandle(ERROR_DUPLICATE_SERVICE_NAME);

  devices::ServiceRecord r;
  r.name = lpServiceName;
  r.displayName = display;
  r.type = dwServiceType;
  r.start = dwStartType;
  r.errorControl = dwErrorControl;
  r.imagePath = lpBinaryPathName;
  r.group = lpLoadOrderGroup ? lpLoadOrderGroup : "";
  // Programs run as LocalSystem unless a start name is given; drivers get no object name.
  if (program) r.objectName = lpServiceStartName ? lpServiceStartName : "LocalSystem";
  if (!devices::WriteService(r)) return failHandle(ERROR_WRITE_FAULT);
  SetLastError(ERROR_SUCCESS);
  // The handle is made only after the key is written, so a failed write leaves neither a record
  // nor a counted handle.
  return newServiceHandle(r.name, dwDesiredAccess);
}

SC_HANDLE OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  if (!HandleAs<ManagerObject>(hSCManager)) return failHandle(ERROR_INVALID_HANDLE);
  if (!validName(lpServiceName)) return failHandle(ERROR_INVALID_NAME);
  auto record = devices::ReadService(lpServiceName);
  if (!record) return failHandle(ERROR_SERVICE_DOES_NOT_EXIST);
  if (!mayAsk(dwDesiredAccess, kServiceReadAccess)) return failHandle(ERROR_ACCESS_DENIED);
  SetLastError(ERROR_SUCCESS);
  // The stored name is used, so the handle follows the record's spelling rather than the caller's.
  return newServiceHandle(record->name, dwDesiredAccess);
}

BOOL GetServiceDisplayNameA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPSTR lpDisplayName, LPDWORD lpcchBuffer) {
  if (!HandleAs<ManagerObject>(hSCManager)) return fail(ERROR_INVALID_HANDLE);
  if (!lpcchBuffer) return fail(ERROR_INVALID_PARAMETER);
  if (!validName(lpServiceName)) return fail(ERROR_INVALID_NAME);
  auto record = devices::ReadService(lpServiceName);
  if (!record) return fail(ERROR_SERVICE_DOES_NOT_EXIST);
  // Example: with display "Beep" (4 characters), *lpcchBuffer 4 fails and reports 4, while 5
  // copies the 5 bytes including the NUL and reports 4.
  std::string display = record->displayName.empty() ? record->name : record->displayName;
  // A null buffer acts as a size query: it always fails with the length, without the NUL, in
  // *lpcchBuffer.
  if (!lpDisplayName || *lpcchBuffer <= display.size()) {
    *lpcchBuffer = static_cast<DWORD>(display.size());
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(lpDisplayName, display.c_str(), display.size() + 1);
  *lpcchBuffer = static_cast<DWORD>(display.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL StartServiceA(SC_HANDLE hService, DWORD, LPCSTR*) {
  std::optional<devices::ServiceRecord> r;
  if (!serviceOf(hService, SERVICE_START, r)) return FALSE;
  if (r->markedForDeletion) return fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (r->start == SERVICE_DISABLED) return fail(ERROR_SERVICE_DISABLED);
  if (devices::ServiceRunning(r->name)) return fail(ERROR_SERVICE_ALREADY_RUNNING);
  std::string image = devices::ServiceImageFile(*r);
  // An image path that resolves to nothing counts as a missing file, and so does a directory.
  DWORD attributes = image.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(image.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(ERROR_FILE_NOT_FOUND);
  devices::SetServiceRunning(r->name, true);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ControlService(SC_HANDLE hService, DWORD dwControl, SERVICE_STATUS* lpServiceStatus) {
  if (dwControl != SERVICE_CONTROL_STOP) return fail(ERROR_INVALID_PARAMETER);
  std::optional<devices::ServiceRecord> r;
  if (!serviceOf(hService, SERVICE_STOP, r)) return FALSE;
  if (!devices::ServiceRunning(r->name)) return fail(ERROR_SERVICE_NOT_ACTIVE);
  // Checked after the running test, so a stopped boot-start driver reports
  // ERROR_SERVICE_NOT_ACTIVE, and only a running one gets ERROR_INVALID_SERVICE_CONTROL.
  if (r->start == SERVICE_BOOT_START) return fail(ERROR_INVALID_SERVICE_CONTROL);
  devices::SetServiceRunning(r->name, false);
  // fillStatus reads the running state afresh, so the status describes the service after the stop.
  fillStatus(*r, lpServiceStatus);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE hService, SERVICE_STATUS* lpServiceStatus) {
  std::optional<devices::ServiceRecord> r;
  if (!serviceOf(hService, SERVICE_QUERY_STATUS, r)) return FALSE;
  // The status pointer is checked after the handle, so a bad handle reports its own error first.
  if (!lpServiceStatus) return fail(ERROR_INVALID_PARAMETER);
  fillStatus(*r, lpServiceStatus);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeleteService(SC_HANDLE hService) {
  std::optional<devices::ServiceRecord> r;
  if (!serviceOf(hService, DELETE, r)) return FALSE;
  if (r->markedForDeletion) return fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // Only marks the service. Its key is removed later by removeIfReleased when the last handle in
  // this process closes, which cannot happen during this call because hService is still open.
  if (!devices::MarkServiceForDeletion(r->name)) return fail(ERROR_WRITE_FAULT);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE hSCObject) {
  // Either kind of handle closes here. Releasing a ServiceObject's last reference runs its
  // destructor, and with it the pending removal check.
  if (!HandleAs<ManagerObject>(hSCObject) && !HandleAs<ServiceObject>(hSCObject)) return fail(ERROR_INVALID_HANDLE);
  ReleaseHandle(hSCObject);
  return TRUE;
}

}  // namespace win
