/*
 * Covers service handling through the simulated service database and registry. CheckServiceName
 * stops and deletes a named service on the NT family, or on Windows 9x deletes a device class
 * whose Class value matches the name; InstallFilter and RemoveFilter create, start and remove a
 * file-system filter driver and return 0 or a Win32 error code. Each call's exact debug output is
 * captured and compared, so the wording and order of its messages are part of what is checked.
 */
#include "platform/win/services.h"

#include <gtest/gtest.h>

#include <string>

#include "driverinst/pellion_internal.h"
#include "driverinst/sim/legacy_player_install.h"
#include "driverinst/tests/support/pellion_machine.h"
#include "platform/devices/setup/service_database.h"
#include "platform/win/registry.h"

namespace {

using pellion_test::PellionMachine;

// Banner printed first by InstallFilter and RemoveFilter whatever the outcome; kInstalled adds the
// restart notice a successful install prints.
const std::string kAid = "\nKvfilter.sys Simple Installation Aid\n";
const std::string kInstalled = kAid +
                               "Driver successfully installed.\n\n"
                               "For the driver to take effect, the system must now be restarted.\n"
                               "Please restart the system after closing all applications and saving all data\n";

// True only if the HKLM key opens and the named value exists; its type and data are not read.
bool hasValue(const char* key, const char* value) {
  win::HKEY k;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_READ, &k) != win::ERROR_SUCCESS) return false;
  bool found = win::RegQueryValueExA(k, value, nullptr, nullptr, nullptr, nullptr) == win::ERROR_SUCCESS;
  win::RegCloseKey(k);
  return found;
}

bool keyExists(const char* path) {
  win::HKEY k;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, path, 0, win::KEY_READ, &k) != win::ERROR_SUCCESS) return false;
  win::RegCloseKey(k);
  return true;
}

TEST(Services, CheckServiceNameOnTheNtFamily) {
  PellionMachine pc("xp");
  // Returns 0 both when no service exists and when one was stopped and deleted.
  EXPECT_EQ(pellion::CheckServiceName("kvrx3rec"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), "\nOpening Service Manager\nChecking for existing service\nService not found\n");

  // An older player left its recovery driver running.
  ASSERT_TRUE(pellion::InstallLegacyPlayer(0, nullptr));
  ASSERT_TRUE(devices::ServiceRunning("kvrx3rec"));
  // The upper-case name still finds the lower-case service.
  EXPECT_EQ(pellion::CheckServiceName("KVRX3REC"), 0);
  EXPECT_EQ(pc.takeDebugOutput(),
            "\nOpening Service Manager\nChecking for existing service\nExisting service name found\n"
            "\nOpened service handle OK; stopping service\nService stopped\nService deleted\n");
  EXPECT_FALSE(devices::ReadService("kvrx3rec"));

  // A boot driver cannot be stopped: it is marked and goes at the next start.
  EXPECT_EQ(pellion::CheckServiceName("atapi"), 0);
  EXPECT_EQ(pc.takeDebugOutput(),
            "\nOpening Service Manager\nChecking for existing service\nExisting service name found\n"
            "\nOpened service handle OK; stopping service\nFailed to stop service\nService deleted\n");
  EXPECT_TRUE(devices::ReadService("atapi")->markedForDeletion);
  // A second call on the marked driver fails to delete it again and returns 1.
  EXPECT_EQ(pellion::CheckServiceName("atapi"), 1);
  EXPECT_EQ(pc.takeDebugOutput(),
            "\nOpening Service Manager\nChecking for existing service\nExisting service name found\n"
            "\nOpened service handle OK; stopping service\nFailed to stop service\nFailed to delete service\n");
  // A 300-character name and a null name both return 0.
  EXPECT_EQ(pellion::CheckServiceName(std::string(300, 's').c_str()), 0);
  EXPECT_EQ(pellion::CheckServiceName(nullptr), 0);
}

TEST(Services, CheckServiceNameWithoutRightsOrOnWindows9x) {
  sim::MachineSpec user = pellion_test::SpecFor("2000");
  user.settings.administrator = false;
  {
    kltest::TempMachine machine(user);
    ASSERT_TRUE(pellion::InstallLegacyPlayer(1, nullptr));
    EXPECT_EQ(pellion::CheckServiceName("kvrx3rec"), 1);  // there, and it stays
    EXPECT_TRUE(devices::ReadService("kvrx3rec"));
  }

  PellionMachine pc("98");
  // On 9x a class key whose Class value matches the name is deleted together with the class key of
  // that name.
  const std::string classKey = "System\\CurrentControlSet\\Services\\Class\\{6B1E1D22-5E0A-4C8F-9A07-3D2F64B81C55}";
  EXPECT_EQ(pellion::CheckServiceName("kvrx3rec"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), "\nChecking for service\n");
  win::HKEY key;
  ASSERT_EQ(win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, classKey.c_str(), &key), win::ERROR_SUCCESS);
  // 9 bytes: eight characters and the terminator.
  win::RegSetValueExA(key, "Class", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("Kvrx3Rec"), 9);
  win::RegCloseKey(key);
  ASSERT_EQ(
      win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class\\Kvrx3Rec\\0000", &key),
      win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  // A name other than the Class value leaves everything in place.
  EXPECT_EQ(pellion::CheckServiceName("othername"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), "\nChecking for service\n");
  EXPECT_EQ(pellion::CheckServiceName("Kvrx3Rec"), 1);
  EXPECT_EQ(pc.takeDebugOutput(),
            "\nChecking for service\nService class found\nService class deleted\nService deleted\n");
  EXPECT_FALSE(keyExists(classKey.c_str()));
  EXPECT_FALSE(keyExists("System\\CurrentControlSet\\Services\\Class\\Kvrx3Rec"));

  // A class key without its name (or with a number for it) never takes the other classes along.
  ASSERT_EQ(win::RegCreateKeyA(win::HKEY_LOCAL_MACHINE, classKey.c_str(), &key), win::ERROR_SUCCESS);
  win::DWORD number = 5;
  win::RegSetValueExA(key, "Class", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&number), 4);
  win::RegCloseKey(key);
  EXPECT_EQ(pellion::CheckServiceName("kvrx3rec"), 1);
  // With a number for Class only the GUID key goes, returning 1, and no class key is taken by
  // name, so USB\0000 stays.
  EXPECT_EQ(pc.takeDebugOutput(), "\nChecking for service\nService class found\nService class deleted\n");
  EXPECT_TRUE(keyExists("System\\CurrentControlSet\\Services\\Class\\USB\\0000"));
}

TEST(Services, FilterInstalledStartedAndRemoved) {
  PellionMachine pc("2000");
  // Not yet in the drivers folder: the service cannot start and is taken away.
  EXPECT_EQ(pellion::InstallFilter("Kvfilter", "C:\\drivers\\kvfilter.sys"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), kAid);
  // The failed start takes the service away again, yet the call still returns 0.
  EXPECT_FALSE(devices::ReadService("Kvfilter"));

  // The driver must sit in the system's own drivers folder, not at the path passed in.
  pc.machine().writeFile("C:\\WINNT\\system32\\drivers\\kvfilter.sys", "driver");
  EXPECT_EQ(pellion::InstallFilter("Kvfilter", "C:\\drivers\\kvfilter.sys"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), kInstalled);
  auto filter = devices::ReadService("Kvfilter");
  ASSERT_TRUE(filter);
  // Installed as a boot-start file-system driver in the filter group with no ImagePath value, so
  // it loads from the drivers folder by its service name.
  EXPECT_EQ(filter->type, win::SERVICE_FILE_SYSTEM_DRIVER);
  EXPECT_EQ(filter->start, win::SERVICE_BOOT_START);
  EXPECT_EQ(filter->group, "filter");
  EXPECT_FALSE(filter->imagePath);
  EXPECT_TRUE(devices::ServiceRunning("Kvfilter"));
  EXPECT_TRUE(hasValue("SYSTEM\\CurrentControlSet\\Services\\Kvfilter", "DisplayName"));

  // Again: the running filter is found and stays installed.
  EXPECT_EQ(pellion::InstallFilter("Kvfilter", "C:\\drivers\\kvfilter.sys"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), kInstalled);
  EXPECT_FALSE(devices::ReadService("Kvfilter")->markedForDeletion);

  // Removed while it runs: marked, gone at the next start of the system.
  EXPECT_EQ(pellion::RemoveFilter("Kvfilter", "unused"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), kAid);
  EXPECT_TRUE(devices::ReadService("Kvfilter")->markedForDeletion);
  // 1072 is the Win32 code for a service marked for deletion, followed by the system's text for
  // it.
  EXPECT_EQ(pellion::InstallFilter("Kvfilter", "C:\\drivers\\kvfilter.sys"), 1072);
  EXPECT_EQ(pc.takeDebugOutput(), kAid +
                                      "Kvfilter could not be installed.\n"
                                      "The specified service has been marked for deletion.\r\n");

  // 1060 is the Win32 code for a service that does not exist.
  EXPECT_EQ(pellion::RemoveFilter("NoSuchFilter", nullptr), 1060);
  EXPECT_EQ(pc.takeDebugOutput(), kAid +
                                      "Kvfilter could not be installed.\n"
                                      "The specified service does not exist as an installed service.\r\n");
}

TEST(Services, FilterNamesAndPathsPastTheirBuffers) {
  PellionMachine pc("xp");
  std::string name23(23, 'f'), name24(24, 'f');
  pc.machine().writeFile("C:\\WINDOWS\\system32\\drivers\\" + name23 + ".sys", "driver");
  // A 23-character name installs; one more character gives 123, the invalid-name code, and no
  // service is created.
  EXPECT_EQ(pellion::InstallFilter(name23.c_str(), "x.sys"), 0);
  EXPECT_EQ(pc.takeDebugOutput(), kInstalled);
  EXPECT_EQ(pellion::InstallFilter(name24.c_str(), "x.sys"), 123);
  EXPECT_EQ(pc.takeDebugOutput(), kAid +
                                      "Kvfilter could not be installed.\n"
                                      "The filename, directory name, or volume label syntax is incorrect.\r\n");
  // 3 + 257 = 260 characters gives 206, the code for a name past the length limit.
  EXPECT_EQ(pellion::InstallFilter("Kvfilter", ("C:\\" + std::string(257, 'p')).c_str()), 206);
  EXPECT_EQ(pellion::RemoveFilter(name24.c_str(), nullptr), 123);
  EXPECT_FALSE(devices::ReadService(name24));
  EXPECT_FALSE(devices::ReadService("Kvfilter"));
  // A slash in the name is refused with the same 123.
  EXPECT_EQ(pellion::InstallFilter("a/b", "x.sys"), 123);
}

TEST(Services, NoServiceManagerOnWindows9xOrForAUser) {
  for (const char* os : {"98", "me"}) {
    PellionMachine pc(os);
    // On 9x there is no service manager: 120 is the code for an unsupported call.
    EXPECT_EQ(pellion::InstallFilter("Kvfilter", "x.sys"), 120);
    EXPECT_EQ(pc.takeDebugOutput(), kAid +
                                        "The Service Control Manager could not be opened.\n"
                                        "This function is not supported on this system.\r\n");
    EXPECT_EQ(pellion::RemoveFilter("Kvfilter", nullptr), 120);
  }
  sim::MachineSpec user = pellion_test::SpecFor("xp");
  user.settings.administrator = false;
  kltest::TempMachine machine(user);
  // A non-administrator on XP gets 5, access denied.
  EXPECT_EQ(pellion::InstallFilter("Kvfilter", "x.sys"), 5);
}

}  // namespace
