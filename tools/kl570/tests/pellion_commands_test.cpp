// kl570 machine add-legacy-player, devices and services, and the Pellion
// harness, as a user runs them: an older player put on a machine, found
// and removed export by export through the loaded library.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::JsonValues;
using kl570_test::ShellQuoted;

// Each test gets a fresh root folder. init must run before kl570, because kl570 passes the machine
// path that init sets.
class PellionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kl570-pellion-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(machine) + " " + args);
  }
  // The machine folder is named after its OS under root.
  void init(const std::string& os) {
    machine = (root / os).string();
    CommandRun run = kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(machine) + " --os " + os);
    ASSERT_EQ(run.status, 0) << run.out;
  }

  fs::path root;
  std::string machine;
};

TEST_F(PellionCommands, AnOlderPlayerFoundAndRemovedExportByExport) {
  init("xp");
  CommandRun add = kl570("machine add-legacy-player 8");
  ASSERT_EQ(add.status, 0) << add.out;
  EXPECT_EQ(add.out, "older player 8 installed: MP3 Manager (CORVANE_ CRV128)\n");
  CommandRun devices = kl570("machine devices --json");
  // The devices JSON shows each backslash of the instance id doubled.
  EXPECT_NE(devices.out.find("\"instanceId\":\"USB\\\\Vid_4B56&Pid_1301\\\\LEGACY08\""), std::string::npos)
      << devices.out;
  EXPECT_NE(kl570("machine services").out.find("kvrx3rec         running"), std::string::npos);

  CommandRun find = kl570("pellion FindLegacyPlayers --json");
  ASSERT_EQ(find.status, 0) << find.out;
  // The result, index and display name each appear once.
  EXPECT_EQ(JsonValues(find.out, "result"), std::vector<std::string>{"1"});
  EXPECT_EQ(JsonValues(find.out, "index"), std::vector<std::string>{"8"});
  EXPECT_EQ(JsonValues(find.out, "displayName"), std::vector<std::string>{"Corvane MP3 Manager"});

  // The library's debugger output is printed first, then the return value and the display name.
  CommandRun remove = kl570("pellion RemoveInstalledLegacyPlayer 8 'Corvane MP3 Manager'");
  EXPECT_NE(remove.out.find("debugger output:\n\nFound Corvane MP3 Manager\n"), std::string::npos) << remove.out;
  EXPECT_NE(remove.out.find("RemoveInstalledLegacyPlayer returned 1\ndisplay name \"MP3 Manager\"\n"),
            std::string::npos);
  // The remaining removal exports each run as their own command and must succeed.
  for (const char* call : {"RemoveLegacyPlayerHook", "RemoveLegacyPlayerDrivers", "RemoveLegacyPlayerRemnants 8",
                           "CheckServiceName kvrx3rec"})
    EXPECT_EQ(kl570(std::string("pellion ") + call).status, 0) << call;
  // After removal nothing is found, and the device, the service and the program folder are gone.
  EXPECT_EQ(JsonValues(kl570("pellion FindLegacyPlayers --json").out, "result"), std::vector<std::string>{"0"});
  EXPECT_EQ(kl570("machine devices").out.find("LEGACY08"), std::string::npos);
  EXPECT_EQ(kl570("machine services").out.find("kvrx3rec"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(machine) / "drives/C/Program Files/Corvane"));
}

// On a 98 machine there is no service control manager. InstallFilter's messages come out as the
// library wrote them, one line with CRLF, and it returns 120.
TEST_F(PellionCommands, TheHarnessPassesArgumentsAsTyped) {
  init("98");
  CommandRun filter = kl570("pellion InstallFilter Kvfilter 'C:\\drivers\\kvfilter.sys'");
  EXPECT_EQ(filter.out,
            "debugger output:\n\nKvfilter.sys Simple Installation Aid\n"
            "The Service Control Manager could not be opened.\n"
            "This function is not supported on this system.\r\n"
            "InstallFilter returned 120\n");
  EXPECT_NE(kl570("machine services").out.find("no service control manager"), std::string::npos);
  CommandRun registered = kl570("pellion RegisterInf 'C:\\drivers' kl570.inf --json");
  EXPECT_EQ(JsonValues(registered.out, "result"), std::vector<std::string>{"-1"});
  // The directory without its backslash is joined as it is, as the installer gave it.
  EXPECT_NE(registered.out.find("\"arguments\":[\"C:\\\\drivers\",\"kl570.inf\"]"), std::string::npos)
      << registered.out;

  // An unknown export, a missing argument, a word where a number is needed and a player number of
  // 38 are all command-line errors with status 2.
  EXPECT_EQ(kl570("pellion NoSuchExport").status, 2);
  EXPECT_EQ(kl570("pellion RemoveLegacyPlayerRemnants").status, 2);
  EXPECT_EQ(kl570("pellion RemoveDeviceForDeviceType USB four").status, 2);
  EXPECT_EQ(kl570("machine add-legacy-player 38").status, 2);
  EXPECT_EQ(kl570("machine add-legacy-player x").status, 2);
}

}  // namespace
