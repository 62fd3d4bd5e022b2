// Device records from what a USB disk tells: fields cut to size and
// always ended by a NUL, double-byte characters kept whole, letters
// turned into drive numbers.
#include "components/usb/usb_record_builder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/temp_machine.h"

namespace {

TEST(UsbRecordBuilder, CutsEveryTextToItsFieldWithATerminatingNul) {
  kltest::TempMachine machine;
  usb::UsbDiskFacts f;
  f.letter = 'e';
  f.vendorId = 0x4E58;
  f.productId = 0x0570;
  f.description = std::string(80, 'd');
  f.name = std::string(100, 'n');
  f.scsiVendor = "ORNEX   ";
  UsbDeviceRecord r = usb::MakeUsbDeviceRecord(f);
  EXPECT_EQ(r.driveNumber, 4);
  EXPECT_EQ(r.vendorId, 0x4E58);
  EXPECT_EQ(std::string(r.description), std::string(49, 'd'));
  EXPECT_EQ(std::string(r.nameText), std::string(63, 'n'));
  EXPECT_STREQ(r.vendorText, "ORNEX   ");
  EXPECT_STREQ(r.manufacturerText, "");
}

TEST(UsbRecordBuilder, DriveLettersBecomeNumbersAndOthersNone) {
  kltest::TempMachine machine;
  struct Case {
    char letter;
    std::uint16_t number;
  } cases[] = {{'E', 4}, {'z', 25}, {'B', 1}, {'A', 0}, {0, 0}, {'?', 0}};
  for (const Case& c : cases) {
    usb::UsbDiskFacts f;
    f.letter = c.letter;
    EXPECT_EQ(usb::MakeUsbDeviceRecord(f).driveNumber, c.number) << c.letter;
  }
}

// On a code page 936 machine a text is cut before a character that would
// not fit whole.
TEST(UsbRecordBuilder, KeepsDoubleByteCharactersWhole) {
  sim::MachineSpec spec;
  spec.settings.codePage = 936;
  kltest::TempMachine machine(spec);
  usb::UsbDiskFacts f;
  f.name = std::string(62, 'a') + "\xE6\x92\xAD";  // 62 letters and 播 (two bytes in 936)
  UsbDeviceRecord r = usb::MakeUsbDeviceRecord(f);
  EXPECT_EQ(std::string(r.nameText), std::string(62, 'a'));
  f.name = std::string(61, 'a') + "\xE6\x92\xAD";
  r = usb::MakeUsbDeviceRecord(f);
  EXPECT_EQ(std::strlen(r.nameText), 63u);
  EXPECT_EQ(static_cast<unsigned char>(r.nameText[61]), 0xB2u);
}

}  // namespace
