/*
 * Tests the service control manager calls on a simulated machine. Each test builds a TempMachine
 * from an OS spec and, except on 9x, installs the base system. It then drives CreateServiceA,
 * StartServiceA, ControlService, DeleteService and handle closing, and checks both the last error
 * and the service's key under Services in the registry. The order of steps matters: a deleted
 * service keeps its key until it is stopped and its handle is closed.
 */
#include "platform/win/services.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/setup/base_system.h"
#include "platform/devices/setup/service_database.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/last_error.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"

namespace {

using namespace win;

// Copies the settings for the named OS into a fresh spec; the dereference expects SettingsForOs to
// know the name.
sim::MachineSpec os(const char* name) {
  sim::MachineSpec spec;
  spec.settings = *sim::SettingsForOs(name);
  return spec;
}

// Uses the name as both service name and display name, so a display-name lookup returns the name
// as created, e.g. "Kvfilter".
SC_HANDLE createFilter(SC_HANDLE manager, const char* name, const char* path, DWORD start = SERVICE_DEMAND_START) {
  return CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_FILE_SYSTEM_DRIVER, start,
                        SERVICE_ERROR_NORMAL, path, "filter", nullptr, nullptr, nullptr, nullptr);
}

// Opens the key with read access only to learn whether it exists, and closes it again. A subpath
// such as "Kvfilter\\Security" works too.
bool serviceKeyExists(const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Services\\" + name).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

TEST(Services, LifeOfADriverService) {
  kltest::TempMachine machine(os("2000"));
  ASSERT_TRUE(devices::InstallBaseSystem(nullptr));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE service = createFilter(manager, "Kvfilter", "C:\\drivers\\kvfilter.sys");
  ASSERT_NE(service, nullptr) << GetLastError();
  // Service names compare without regard to case, so "KVFILTER" collides with "Kvfilter".
  EXPECT_EQ(createFilter(manager, "KVFILTER", "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);

  // The lower-case lookup finds the record created as "Kvfilter".
  auto record = devices::ReadService("kvfilter");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->type, SERVICE_FILE_SYSTEM_DRIVER);
  EXPECT_EQ(record->start, SERVICE_DEMAND_START);
  EXPECT_EQ(record->imagePath.value_or(""), "C:\\drivers\\kvfilter.sys");
  EXPECT_EQ(record->group, "filter");
  EXPECT_TRUE(serviceKeyExists("Kvfilter\\Security"));

  // It starts once the file it loads is there.
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  // The service exists, but its image file does not yet, so the start fails with file-not-found.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  machine.writeFile("C:\\drivers\\kvfilter.sys", "driver");
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);

  // "Kvfilter" has 8 characters and needs 9 bytes with its terminator. An 8-byte buffer fails, and
  // size comes back as 8, the length without the terminator.
  char display[8];
  DWORD size = sizeof display;
  EXPECT_FALSE(GetServiceDisplayNameA(manager, "kvfilter", display, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 8u);
  // Passing 9 leaves room for the terminator.
  size = sizeof display + 1;
  char wider[9];
  ASSERT_TRUE(GetServiceDisplayNameA(manager, "kvfilter", wider, &size));
  EXPECT_STREQ(wider, "Kvfilter");

  // Deleted while it runs: the key stays, marked, until it stops and the handle closes.
  ASSERT_TRUE(DeleteService(service));
  // A second delete on the same handle reports the mark instead of succeeding again.
  EXPECT_FALSE(DeleteService(service));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  // A new service under the marked name is refused with the same error.
  EXPECT_EQ(createFilter(manager, "Kvfilter", "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // Stopped but with its handle still open, the service keeps its key.
  EXPECT_TRUE(serviceKeyExists("Kvfilter"));
  CloseServiceHandle(service);
  // Closing the last handle is what removes the key.
  EXPECT_FALSE(serviceKeyExists("Kvfilter"));
  EXPECT_EQ(OpenServiceA(manager, "Kvfilter", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  CloseServiceHandle(manager);
}

TEST(Services, BootDriversLoadedStayLoaded) {
  kltest::TempMachine machine(os("xp"));
  ASSERT_TRUE(devices::InstallBaseSystem(nullptr));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // Without an ImagePath a driver loads from the system's drivers folder.
  SC_HANDLE service = createFilter(manager, "Kvfilter", "C:\\elsewhere\\kvfilter.sys", SERVICE_BOOT_START);
  // The image file is written only under system32\\drivers, not at the path given at creation, so
  // the start below depends on the removed value.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Kvfilter", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "ImagePath"), ERROR_SUCCESS);
  RegCloseKey(key);
  machine.writeFile("C:\\WINDOWS\\system32\\drivers\\kvfilter.sys", "driver");
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  SERVICE_STATUS status{};
  // A boot-start driver refuses the stop control, so it stays running.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
  // Because it still runs, closing the handle only leaves it marked, and ReadService still finds
  // the record.
  ASSERT_TRUE(DeleteService(service));
  CloseServiceHandle(service);
  auto record = devices::ReadService("Kvfilter");
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->markedForDeletion);
  CloseServiceHandle(manager);
}

TEST(Services, RefusalsOfTheManager) {
  kltest::TempMachine machine(os("xp"));
  ASSERT_TRUE(devices::InstallBaseSystem(nullptr));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // Each case is a name CreateServiceA must refuse, with the error it must set: 257 characters, a
  // backslash, an empty name, and a display name equal to an existing service's display name or
  // key name.
  struct Case {
    std::string name, display;
    DWORD error;
  } cases[] = {
      {std::string(257, 'n'), "", ERROR_INVALID_NAME},
      {"a\\b", "", ERROR_INVALID_NAME},
      {"", "", ERROR_INVALID_NAME},
      {"NewDisk", "Disk Driver", ERROR_DUPLICATE_SERVICE_NAME},
      {"NewDisk", "usbhub", ERROR_DUPLICATE_SERVICE_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateServiceA(manager, c.name.c_str(), c.display.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                             SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "x.sys", nullptr, nullptr, nullptr, nullptr,
                             nullptr),
              nullptr)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // 256 characters are accepted, so the length limit lies between this and the refused 257.
  SC_HANDLE longest = createFilter(manager, std::string(256, 'n').c_str(), "x.sys");
  EXPECT_NE(longest, nullptr);
  CloseServiceHandle(longest);
  CloseServiceHandle(manager);

  // Without administrator rights only reading is allowed.
  sim::MachineSpec user = os("xp");
  // With administrator off, full access to the manager is denied but connect access is granted.
  user.settings.administrator = false;
  kltest::TempMachine restricted(user);
  ASSERT_TRUE(devices::InstallBaseSystem(nullptr));
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  // Services open only with query rights; full access fails, and so does a delete through the
  // query handle.
  EXPECT_EQ(OpenServiceA(manager, "Disk", SERVICE_ALL_ACCESS), nullptr);
  SC_HANDLE disk = OpenServiceA(manager, "Disk", SERVICE_QUERY_STATUS);
  ASSERT_NE(disk, nullptr);
  EXPECT_FALSE(DeleteService(disk));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseServiceHandle(disk);
  CloseServiceHandle(manager);
}

TEST(Services, Windows9xHasNoManager) {
  // The "me" machine has no base system installed, and OpenSCManagerA reports not-implemented.
  kltest::TempMachine machine(os("me"));
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  // The message text comes from FormatMessageA with inserts ignored. A code without a message
  // returns 0 and sets ERROR_MR_MID_NOT_FOUND.
  char text[128];
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_CALL_NOT_IMPLEMENTED, 0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, "This function is not supported on this system.\r\n");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0xDEAD, 0, text,
                           sizeof text, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

}  // namespace
