/*
 * Tests SetupCopyOEMInfA against the INF store on NT and 9x machines: which copy styles replace a
 * stored INF, which names the copies get, which inputs are refused with which error, and how the
 * destination buffer is sized.
 */
#include "platform/devices/setup/inf_store.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_machine.h"
#include "platform/win/last_error.h"
#include "platform/win/setupapi.h"

namespace {

using namespace win;

// A minimal INF whose DriverVer line gives a date first, then an optional version.
std::string inf(const char* driverVer) {
  return std::string("[Version]\r\nSignature=\"$Chicago$\"\r\nDriverVer=") + driverVer + "\r\n";
}

struct Copy {
  bool ok;
  DWORD error;
  std::string destination;
};

Copy copy(const char* source, DWORD style) {
  char destination[MAX_PATH] = {};
  BOOL ok =
      SetupCopyOEMInfA(source, "C:\\drivers\\", SPOST_PATH, style, destination, sizeof destination, nullptr, nullptr);
  return {ok != FALSE, ok ? 0 : GetLastError(), destination};
}

sim::MachineSpec os(const char* name) {
  sim::MachineSpec spec;
  spec.settings = *sim::SettingsForOs(name);
  return spec;
}

TEST(InfStore, CopyStylesDecideOverAnInfAlreadyStored) {
  for (const char* system : {"xp", "98"}) {
    SCOPED_TRACE(system);
    kltest::TempMachine machine(os(system));
    bool nt = std::string(system) == "xp";
    machine.writeFile("C:\\drivers\\kl570.inf", inf("05/01/2004,1.0.0.1"));
    machine.writeFile("C:\\drivers\\new\\KL570.INF", inf("06/01/2004,1.0.0.0"));
    machine.writeFile("C:\\drivers\\old\\kl570.inf", inf("04/01/2004,9.0.0.0"));

    // Not yet stored: a replacement has nothing to replace.
    EXPECT_EQ(copy("C:\\drivers\\kl570.inf", SP_COPY_REPLACEONLY | SP_COPY_NEWER_OR_SAME).error, ERROR_FILE_NOT_FOUND);
    // The replace-only attempt stored nothing, so this copy takes the first name.
    Copy first = copy("C:\\drivers\\kl570.inf", SP_COPY_NOOVERWRITE);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.destination, nt ? "C:\\WINDOWS\\INF\\oem0.inf" : "C:\\WINDOWS\\INF\\OTHER\\kl570.inf");
    EXPECT_EQ(copy("C:\\drivers\\kl570.inf", SP_COPY_NOOVERWRITE).error, ERROR_FILE_EXISTS);

    EXPECT_EQ(copy("C:\\drivers\\old\\kl570.inf", SP_COPY_REPLACEONLY | SP_COPY_NEWER_OR_SAME).error,
              ERROR_FILE_EXISTS);
    EXPECT_EQ(machine.readFile(first.destination), inf("05/01/2004,1.0.0.1"));
    // The stored INF is found under a different case, and a newer date wins even with a lower
    // version.
    Copy newer = copy("C:\\drivers\\new\\KL570.INF", SP_COPY_REPLACEONLY | SP_COPY_NEWER_OR_SAME);
    ASSERT_TRUE(newer.ok) << newer.error;
    EXPECT_EQ(newer.destination, first.destination);
    EXPECT_EQ(machine.readFile(first.destination), inf("06/01/2004,1.0.0.0"));
    // The same version again counts as new enough.
    EXPECT_TRUE(copy("C:\\drivers\\new\\KL570.INF", SP_COPY_REPLACEONLY | SP_COPY_NEWER_OR_SAME).ok);

    machine.writeFile("C:\\drivers\\other.inf", inf("01/01/2000"));
    Copy other = copy("C:\\drivers\\other.inf", SP_COPY_NOOVERWRITE);
    // With oem0 taken, NT gives oem1; 9x keeps the original name.
    EXPECT_EQ(other.destination, nt ? "C:\\WINDOWS\\INF\\oem1.inf" : "C:\\WINDOWS\\INF\\OTHER\\other.inf");
    auto stored = devices::ListOemInfs();
    ASSERT_EQ(stored.size(), 2u);
    if (nt) {
      // On NT the recorded source is the media path passed to the copy.
      EXPECT_EQ(stored[0].source, "C:\\drivers\\");
    }
  }
}

TEST(InfStore, RefusesWhatIsNoInfAndReportsTheStoredName) {
  kltest::TempMachine machine;
  machine.writeFile("C:\\drivers\\empty.inf", "");
  EXPECT_EQ(copy("C:\\drivers\\empty.inf", SP_COPY_NOOVERWRITE).error, ERROR_WRONG_INF_STYLE);
  EXPECT_EQ(copy("C:\\drivers\\missing.inf", SP_COPY_NOOVERWRITE).error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(copy(("C:\\" + std::string(300, 'd') + ".inf").c_str(), SP_COPY_NOOVERWRITE).error,
            ERROR_FILENAME_EXCED_RANGE);
  // Refused copies leave nothing stored.
  EXPECT_TRUE(devices::ListOemInfs().empty());

  machine.writeFile("C:\\drivers\\kl570.inf", inf("05/01/2004"));
  char small[8];
  DWORD needed = 0;
  char* component = nullptr;
  EXPECT_FALSE(
      SetupCopyOEMInfA("C:\\drivers\\kl570.inf", nullptr, SPOST_NONE, 0, small, sizeof small, &needed, &component));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // needed counts the path's NUL, just as sizeof of the literal does.
  EXPECT_EQ(needed, sizeof "C:\\WINDOWS\\INF\\oem0.inf");
  char destination[MAX_PATH];
  ASSERT_TRUE(SetupCopyOEMInfA("C:\\drivers\\kl570.inf", nullptr, SPOST_NONE, 0, destination, sizeof destination,
                               &needed, &component));
  // component points at the file name part of the stored path.
  EXPECT_STREQ(component, "oem0.inf");
}

}  // namespace
