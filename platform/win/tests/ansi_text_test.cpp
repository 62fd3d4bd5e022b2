#include "platform/win/ansi_text.h"

#include <gtest/gtest.h>

#include "platform/win/codepage.h"

namespace {

using namespace win;

// 表 in Shift-JIS and 禱 in GBK end in 0x5C, the backslash; in 1252 the same
// bytes are two characters, the second a separator.
TEST(AnsiText, PathsAreSplitOnlyAtWholeSeparators) {
  struct Case {
    UINT codePage;
    std::string path;
    std::vector<std::string> parts;
    std::size_t nameOffset;
    bool endsWithSeparator;
  } cases[] = {
      {932, "C:\\\x95\x5C\\a\x95\x5C.mp3", {"C:", "\x95\x5C", "a\x95\x5C.mp3"}, 6, false},
      {932, "C:\\\x95\x5C", {"C:", "\x95\x5C"}, 3, false},
      {936, "C:\\\xB6\x5C\xE5\x5C\\", {"C:", "\xB6\x5C\xE5\x5C"}, 8, true},
      {950, "D:\\\xA5\x5C/x", {"D:", "\xA5\x5C/x"}, 6, false},
      {1252, "C:\\\x95\x5C", {"C:", "\x95"}, 5, true},
      {949, "\xB0\xA1\\b", {"\xB0\xA1", "b"}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(SplitPath(c.path, c.codePage), c.parts);
    EXPECT_EQ(FileNameOffset(c.path, c.codePage), c.nameOffset);
    EXPECT_EQ(EndsWithPathSeparator(c.path, c.codePage), c.endsWithSeparator);
  }
}

TEST(AnsiText, ExtensionsAndCutsTakeWholeCharacters) {
  EXPECT_EQ(ExtensionOffset("C:\\a.b\\song", 1252), std::string::npos);
  EXPECT_EQ(ExtensionOffset("C:\\a.b\\song.mp3", 1252), 11u);
  EXPECT_EQ(ExtensionOffset("C:\\\x95\x5C.mp3", 932), 5u);
  EXPECT_EQ(CutText("ab\xB6\x5C", 3, 936), "ab");
  EXPECT_EQ(CutText("ab\xB6\x5C", 4, 936), "ab\xB6\x5C");
  EXPECT_EQ(CutText("abc\xB6", 4, 936), "abc\xB6");  // a lead byte at the very end stands alone
  const char text[] = "a\x95\x5C" "b";
  EXPECT_EQ(CharNextExA(932, text + 1, 0), text + 3);
  EXPECT_EQ(CharPrevExA(932, text, text + 3, 0), text + 1);
  EXPECT_EQ(CharPrevExA(1252, text, text + 3, 0), text + 2);
}

// Letters of each code page compare without regard to case; a double-byte
// character compares as it is, so its second byte is never taken for a letter.
TEST(AnsiText, CaseFoldsTheLettersOfEachCodePage) {
  struct Case {
    UINT codePage;
    std::string utf8Lower, utf8Upper;
  } cases[] = {
      {1252, "björk ÿ", "BJÖRK Ÿ"}, {1250, "łódź", "ŁÓDŹ"}, {1251, "кино ёж", "КИНО ЁЖ"},
      {1253, "αβγ", "ΑΒΓ"},         {1254, "çğ", "ÇĞ"},     {932, "abc表", "ABC表"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::string lower = Utf8ToAnsi(c.utf8Lower, c.codePage), upper = Utf8ToAnsi(c.utf8Upper, c.codePage);
    EXPECT_EQ(FoldCase(lower, c.codePage), upper);
    EXPECT_TRUE(AnsiEqualNoCase(lower, upper, c.codePage));
  }
  // 0x95 0x61 is one character in 932, and 0x61 ('a') is its second byte.
  EXPECT_FALSE(AnsiEqualNoCase("\x95\x61", "\x95\x41", 932));
  EXPECT_TRUE(AnsiEqualNoCase("\x95\x61", "\x95\x41", 1252));
}

}  // namespace
