/*
 * Exercises the INF helpers against a simulated store of OEM INF files. RegisterInf and UpdateInf
 * take a folder and a file name, join them by plain concatenation and return 0 or -1, while
 * CopyKvumsInfVIDPIDs appends rewritten model lines from one INF to another and returns 1 or 0.
 * The inf helper supplies a small INF whose DriverVer decides which copy UpdateInf accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "driverinst/pellion_internal.h"
#include "driverinst/tests/support/pellion_machine.h"
#include "platform/devices/setup/inf_store.h"

namespace {

using pellion_test::PellionMachine;

// The second model line has blanks around its fields, two hardware ids and a trailing comment,
// which the copy step must normalise.
std::string inf(const char* driverVer) {
  return std::string("[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=USB\r\nDriverVer=") + driverVer +
         "\r\n[Manufacturer]\r\n%Mfg%=Microsoft\r\n"
         "[Microsoft]\r\n"
         "%Dev1%=Ornex.Install,USB\\VID_4E58&PID_0571\r\n"
         "%Dev2% = Ornex.Install, USB\\VID_4E58&PID_0572, USB\\Class_08 ; a second one\r\n"
         "[Strings]\r\nMfg=\"Ornex\"\r\nDev1=\"Player one\"\r\n";
}

TEST(Registration, InfFilesGoIntoTheStoreUnderTheirCopyStyle) {
  for (const char* os : {"xp", "2000", "98", "me"}) {
    SCOPED_TRACE(os);
    PellionMachine pc(os);
    pc.machine().writeFile("C:\\drivers\\kl570.inf", inf("05/01/2004,1.0.0.0"));
    EXPECT_EQ(pellion::UpdateInf("C:\\drivers\\", "kl570.inf"), -1);  // nothing to replace yet
    EXPECT_EQ(pellion::RegisterInf("C:\\drivers", "kl570.inf"), -1);  // joined as "C:\driverskl570.inf"
    EXPECT_EQ(pellion::RegisterInf("C:\\drivers\\", "kl570.inf"), 0);
    EXPECT_EQ(pellion::RegisterInf("C:\\drivers\\", "kl570.inf"), -1);  // never over a stored copy
    auto stored = devices::ListOemInfs();
    ASSERT_EQ(stored.size(), 1u);

    // An older date is refused even with a higher version, so the date decides here.
    pc.machine().writeFile("C:\\old\\kl570.inf", inf("01/01/2003,9.0.0.0"));
    EXPECT_EQ(pellion::UpdateInf("C:\\old\\", "kl570.inf"), -1);
    pc.machine().writeFile("C:\\new\\kl570.inf", inf("07/01/2004,1.0.0.0"));
    EXPECT_EQ(pellion::UpdateInf("C:\\new\\", "kl570.inf"), 0);
    // The newer file replaced the stored copy in place rather than adding a second one.
    EXPECT_EQ(pc.machine().readFile(stored[0].path), inf("07/01/2004,1.0.0.0"));
    EXPECT_EQ(devices::ListOemInfs().size(), 1u);
    // None of these calls logs anything to the debug output.
    EXPECT_EQ(pc.takeDebugOutput(), "");
  }
}

TEST(Registration, BadInfsAndPathsAreRefused) {
  PellionMachine pc;
  const kltest::TempMachine& m = pc.machine();
  m.writeFile("C:\\drivers\\empty.inf", "");
  m.writeFile("C:\\drivers\\binary.inf", std::string("MZ\x90\0\3\0\0\0\4\0", 10));
  m.writeFile("C:\\drivers\\long.inf", "[Version]\r\nSignature=$Chicago$\r\nx=" + std::string(10000, 'y') + "\r\n");
  EXPECT_EQ(pellion::RegisterInf("C:\\drivers\\", "empty.inf"), -1);
  EXPECT_EQ(pellion::RegisterInf("C:\\drivers\\", "binary.inf"), -1);
  EXPECT_EQ(pellion::RegisterInf("C:\\drivers\\", "missing.inf"), -1);
  // A 10000-character line does not stop registration.
  EXPECT_EQ(pellion::RegisterInf("C:\\drivers\\", "long.inf"), 0);
  // A joined path longer than 259 characters is refused, never cut.
  std::string deep = "C:\\" + std::string(250, 'd') + "\\";
  m.writeFile(deep + "kl570.inf", inf("05/01/2004"));
  // 3 + 250 + 1 + 9 = 263 characters, past 259.
  EXPECT_EQ(pellion::RegisterInf(deep.c_str(), "kl570.inf"), -1);
  EXPECT_EQ(pellion::RegisterInf(nullptr, "kl570.inf"), -1);
  // Only long.inf reached the store.
  EXPECT_EQ(devices::ListOemInfs().size(), 1u);
}

TEST(Registration, ThePlayersIdJoinsAnotherInf) {
  PellionMachine pc("98");
  const kltest::TempMachine& m = pc.machine();
  m.writeFile("C:\\drivers\\usbstor.inf", inf("05/01/2004"));
  m.writeFile("C:\\drivers\\out.inf", "existing\r\n");
  const std::string generic = "%USB\\Generic.DeviceDesc%=Generic.install,USB\\VID_4E58&PID_0570\r\n\r\n";
  // Returns 1 and appends a blank line, each model line with its description replaced by
  // %USB\Generic.DeviceDesc% and its blanks and comment removed, then the player's own PID_0570
  // line and a blank line.
  EXPECT_EQ(pellion::CopyKvumsInfVIDPIDs("C:\\drivers\\usbstor.inf", "C:\\drivers\\out.inf"), 1);
  EXPECT_EQ(m.readFile("C:\\drivers\\out.inf"),
            "existing\r\n\r\n"
            "%USB\\Generic.DeviceDesc%=Ornex.Install,USB\\VID_4E58&PID_0571\r\n"
            "%USB\\Generic.DeviceDesc%=Ornex.Install,USB\\VID_4E58&PID_0572,USB\\Class_08\r\n" +
                generic);

  // Without a readable INF, or without its models section, only the player's line.
  m.writeFile("C:\\drivers\\nomodels.inf", "[Version]\r\nSignature=$Chicago$\r\n");
  // The length 20 keeps the leading NUL bytes, so the models section only follows binary data.
  m.writeFile("C:\\drivers\\binary.inf", std::string("\0\1\2\3[Microsoft]\r\nx=y\r\n", 20));
  m.writeFile("C:\\drivers\\toolong.inf",
              "[Version]\r\nSignature=$Chicago$\r\n[Microsoft]\r\nx=" + std::string(10000, 'y') + "\r\nshort=kept\r\n");
  for (const char* source : {"C:\\drivers\\missing.inf", "C:\\drivers\\nomodels.inf", "C:\\drivers\\binary.inf"}) {
    m.writeFile("C:\\drivers\\out.inf", "");
    EXPECT_EQ(pellion::CopyKvumsInfVIDPIDs(source, "C:\\drivers\\out.inf"), 1) << source;
    EXPECT_EQ(m.readFile("C:\\drivers\\out.inf"), generic) << source;
  }
  // A line longer than the buffer is left out, not written cut.
  m.writeFile("C:\\drivers\\out.inf", "");
  EXPECT_EQ(pellion::CopyKvumsInfVIDPIDs("C:\\drivers\\toolong.inf", "C:\\drivers\\out.inf"), 1);
  // The kept line still follows the blank line that a found models section brings.
  EXPECT_EQ(m.readFile("C:\\drivers\\out.inf"), "\r\n%USB\\Generic.DeviceDesc%=kept\r\n" + generic);

  // A missing output folder gives 0 and creates nothing; a folder given as the output also gives
  // 0.
  EXPECT_EQ(pellion::CopyKvumsInfVIDPIDs("C:\\drivers\\usbstor.inf", "C:\\nowhere\\out.inf"), 0);
  EXPECT_FALSE(m.exists("C:\\nowhere\\out.inf"));
  EXPECT_EQ(pellion::CopyKvumsInfVIDPIDs("C:\\drivers\\usbstor.inf", "C:\\drivers"), 0);
}

}  // namespace
