/*
 * Tests the INF parser behind SetupOpenInfFileA and its line-reading calls. Each test writes an
 * INF text to one fixed path on a temporary machine, opens it as a Windows 4 style INF, and
 * compares line texts, lookups, error codes and reported error lines with what the setup library
 * gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_machine.h"
#include "platform/win/last_error.h"
#include "platform/win/setupapi.h"

namespace {

using namespace win;

// The result of one open: the handle, the last error when the open failed, and the line number it
// reported.
struct Opened {
  HINF inf = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  UINT line = 0;
};

Opened open(const kltest::TempMachine& machine, const std::string& text) {
  machine.writeFile("C:\\drivers\\test.inf", text);
  Opened o;
  o.inf = SetupOpenInfFileA("C:\\drivers\\test.inf", nullptr, INF_STYLE_WIN4, &o.line);
  o.error = o.inf == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  return o;
}

// The texts of a section's lines as SetupGetLineTextA gives them.
std::vector<std::string> lineTexts(HINF inf, const char* section) {
  std::vector<std::string> texts;
  INFCONTEXT context;
  for (BOOL more = SetupFindFirstLineA(inf, section, nullptr, &context); more;
       more = SetupFindNextLine(&context, &context)) {
    char text[512];
    DWORD needed = 0;
    // A line whose text does not fit 512 bytes is left out, so the list can be shorter than the
    // section.
    if (SetupGetLineTextA(&context, nullptr, nullptr, nullptr, text, sizeof text, &needed)) texts.push_back(text);
  }
  return texts;
}

const char kVersion[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";
const char kBinary[] =
    "\x7f"
    "ELF\x02\x01\x01\0\0\0[\xff\xfe\x00\x01";
const char kStrayBytes[] = "cut=kept\0dropped\r\nnext=one\r\n\x1a[Ignored]\r\n";

TEST(InfFile, LinesComeBackAsTheSetupLibraryGivesThem) {
  kltest::TempMachine machine;
  Opened o = open(machine, std::string(kVersion) +
                               "[Microsoft]\r\n"
                               "%Player.Desc% = Player.Install , USB\\VID_4E58&PID_0570 ; the player\r\n"
                               "\"Quoted, name\"=\"a;b\",\"say \"\"hi\"\"\"\r\n"
                               "Long=first,\\\r\n"
                               "  second\r\n"
                               "no key here, two\n"
                               "Percent=100%%,%Unknown%\r"
                               "[Strings]\r\n"
                               "Player.Desc=\"KL570 Player\"\r\n");
  ASSERT_NE(o.inf, INVALID_HANDLE_VALUE) << o.error;
  // Keys, comments and quotes are dropped, a doubled quote becomes one, a trailing backslash joins
  // the next line, bare LF and CR end lines, %% becomes % and an unknown %token% stays as written.
  EXPECT_EQ(lineTexts(o.inf, "microsoft"),
            (std::vector<std::string>{"Player.Install,USB\\VID_4E58&PID_0570", "a;b,say \"hi\"", "first,second",
                                      "no key here,two", "100%,%Unknown%"}));
  INFCONTEXT context;
  // The key is matched after string substitution, case-blind.
  ASSERT_TRUE(SetupFindFirstLineA(o.inf, "Microsoft", "kl570 player", &context));
  EXPECT_EQ(context.Line, 0u);
  EXPECT_FALSE(SetupFindFirstLineA(o.inf, "Microsoft", "absent", &context));
  EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
  EXPECT_FALSE(SetupFindFirstLineA(o.inf, "Absent", nullptr, &context));
  EXPECT_EQ(GetLastError(), ERROR_SECTION_NOT_FOUND);

  // The buffer must hold the text and its NUL.
  ASSERT_TRUE(SetupFindFirstLineA(o.inf, "Microsoft", nullptr, &context));
  char text[64];
  DWORD needed = 0;
  std::string first = "Player.Install,USB\\VID_4E58&PID_0570";
  // A buffer exactly as long as the text leaves no room for its NUL.
  EXPECT_FALSE(SetupGetLineTextA(&context, nullptr, nullptr, nullptr, text, first.size(), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, first.size() + 1);
  EXPECT_TRUE(SetupGetLineTextA(&context, nullptr, nullptr, nullptr, text, first.size() + 1, &needed));
  EXPECT_TRUE(SetupGetLineTextA(nullptr, o.inf, "Microsoft", "Long", text, sizeof text, &needed));
  EXPECT_STREQ(text, "first,second");
  SetupCloseInfFile(o.inf);
  // Closing the file makes any context still pointing into it invalid.
  EXPECT_FALSE(SetupFindNextLine(&context, &context));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(InfFile, WhatIsNoWindows4InfIsRefused) {
  kltest::TempMachine machine;
  struct Case {
    const char* what;
    std::string text;
    DWORD error;
    UINT line;
  } cases[] = {
      {"empty", "", ERROR_WRONG_INF_STYLE, 0},
      {"binary", std::string(kBinary, sizeof kBinary), ERROR_EXPECTED_SECTION_NAME, 1},
      {"old style", "[Version]\nSignature=$Windows 3.1$\n", ERROR_WRONG_INF_STYLE, 0},
      {"text before a section", "Signature=x\n[Version]\n", ERROR_EXPECTED_SECTION_NAME, 1},
      {"unclosed section", std::string(kVersion) + "\n[Models\n", ERROR_BAD_SECTION_NAME_LINE, 4},
      {"section name too long", std::string(kVersion) + "[" + std::string(256, 'S') + "]\n",
       ERROR_SECTION_NAME_TOO_LONG, 3},
  };
  // In the unclosed case the version lines are 1 and 2, the empty line is 3 and the [Models line
  // is 4, the one reported.
  for (const Case& c : cases) {
    Opened o = open(machine, c.text);
    EXPECT_EQ(o.inf, INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(o.error, c.error) << c.what;
    EXPECT_EQ(o.line, c.line) << c.what;
  }
  UINT line = 7;
  // A missing file also resets the error line to 0, whatever it held before.
  EXPECT_EQ(SetupOpenInfFileA("C:\\drivers\\missing.inf", nullptr, INF_STYLE_WIN4, &line), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(line, 0u);
}

TEST(InfFile, LongLinesAndStrayBytesStayInTheirLine) {
  kltest::TempMachine machine;
  std::string longField(10000, 'x');
  Opened o = open(machine, std::string(kVersion) + "[Microsoft]\r\nlong=" + longField + "\r\n" +
                               std::string(kStrayBytes, sizeof kStrayBytes - 1));
  ASSERT_NE(o.inf, INVALID_HANDLE_VALUE) << o.error;
  INFCONTEXT context;
  ASSERT_TRUE(SetupFindFirstLineA(o.inf, "Microsoft", "long", &context));
  char small[260];
  DWORD needed = 0;
  EXPECT_FALSE(SetupGetLineTextA(&context, nullptr, nullptr, nullptr, small, sizeof small, &needed));
  // 10000 characters plus the NUL.
  EXPECT_EQ(needed, 10001u);
  EXPECT_EQ(lineTexts(o.inf, "Microsoft").size(), 2u);  // the long one does not fit lineTexts' buffer
  char text[16];
  // Text after a NUL inside a line is dropped, while the next line is still read, which is why
  // lineTexts found two lines.
  EXPECT_TRUE(SetupGetLineTextA(nullptr, o.inf, "Microsoft", "cut", text, sizeof text, &needed));
  EXPECT_STREQ(text, "kept");
  // The section after the 0x1a byte is not found.
  EXPECT_FALSE(SetupFindFirstLineA(o.inf, "Ignored", nullptr, &context));
  SetupCloseInfFile(o.inf);
}

}  // namespace
