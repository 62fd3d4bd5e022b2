#include "platform/win/registry_file.h"

#include <gtest/gtest.h>

#include "platform/win/registry.h"

namespace {

using namespace win;

RegistryValue value(const std::string& name, DWORD type, const std::string& data) { return {name, type, data}; }

// What regedit writes and reads: texts quoted with their backslashes and
// quotes escaped (a double-byte character whole, even when its second byte
// is a backslash), numbers as dwords, the rest as hex, long hex values
// continued over lines.
TEST(RegistryFile, WritesTheFormRegeditReads) {
  RegistryKey root;
  root.children.push_back(std::make_unique<RegistryKey>());
  RegistryKey& software = *root.children.back();
  software.name = "SOFTWARE";
  software.children.push_back(std::make_unique<RegistryKey>());
  RegistryKey& virelo = *software.children.back();
  virelo.name = "VIRELO";
  virelo.values = {
      value("", REG_SZ, std::string("C:\\a \"b\"\xB6\x5C", 10) + '\0'),
      value("1105", REG_DWORD, std::string("\x64\x00\x00\x00", 4)),
      value("XDATA", REG_BINARY, std::string(30, '\x01')),
      value("Lines", REG_SZ, std::string("a\nb", 3) + '\0'),
      value("Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)),
  };
  const std::string text = WriteRegistryFile(root, "HKEY_CURRENT_USER", 936);
  EXPECT_EQ(text,
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\VIRELO]\r\n"
            "@=\"C:\\\\a \\\"b\\\"\xB6\x5C\"\r\n"
            "\"1105\"=dword:00000064\r\n"
            "\"XDATA\"=hex:01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,\\\r\n"
            "  01,01,01,01,01,01\r\n"
            "\"Lines\"=hex(1):61,0a,62,00\r\n"
            "\"Multi\"=hex(7):61,00,62,00,00\r\n"
            "\r\n");
  RegistryKey back;
  ASSERT_TRUE(ReadRegistryFile(text, "HKEY_CURRENT_USER", 936, back));
  const RegistryKey* read = back.child("software") ? back.child("software")->child("virelo") : nullptr;
  ASSERT_TRUE(read);
  ASSERT_EQ(read->values.size(), virelo.values.size());
  for (std::size_t i = 0; i < virelo.values.size(); ++i) {
    EXPECT_EQ(read->values[i].name, virelo.values[i].name);
    EXPECT_EQ(read->values[i].type, virelo.values[i].type);
    EXPECT_EQ(read->values[i].data, virelo.values[i].data);
  }
}

// A file another program wrote: line ends of either kind, other roots and
// deletions passed over; and the form of earlier versions of the kit.
TEST(RegistryFile, ReadsFilesOfOtherWritersAndOfEarlierVersions) {
  const std::string regedit =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"x\"=\"y\"\n\n"
      "[-HKEY_CURRENT_USER\\Gone]\n\n"
      "[HKEY_CURRENT_USER\\A\\B]\n\"n\"=hex:01,\\\n  02\n; a comment\n\"d\"=dword:0000000a\n";
  RegistryKey root;
  ASSERT_TRUE(ReadRegistryFile(regedit, "HKEY_CURRENT_USER", 1252, root));
  ASSERT_EQ(root.children.size(), 1u);
  const RegistryKey* b = root.child("A")->child("B");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->values.size(), 2u);
  EXPECT_EQ(b->values[0].data, std::string("\x01\x02", 2));
  EXPECT_EQ(b->values[1].data, std::string("\x0a\0\0\0", 4));

  const std::string earlier = "KL570 registry 1\n[SOFTWARE\\VIRELO]\n\"XDATA\"=3:0102\n\"%25\"=1:6100\n";
  ASSERT_TRUE(ReadRegistryFile(earlier, "HKEY_CURRENT_USER", 1252, root));
  const RegistryKey* virelo = root.child("SOFTWARE")->child("VIRELO");
  ASSERT_TRUE(virelo);
  ASSERT_EQ(virelo->values.size(), 2u);
  EXPECT_EQ(virelo->values[1].name, "%");
  EXPECT_FALSE(ReadRegistryFile("not a registry", "HKEY_CURRENT_USER", 1252, root));
}

}  // namespace
