// The updater's command line in English: a switch is a whole argument (a
// dash or a slash and the word), the log path is the argument after the log
// switch (after the English-log word), and an argument with a sign that
// names no switch is refused.
#include <gtest/gtest.h>

#include "updater/app/kv_cmdline_processor.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/tests/updater_kit.h"

namespace pendrel {
namespace {

struct Case {
  std::vector<std::wstring> arguments;
  int autoStart, closeWhenDone, noQuestions, log, english, help, format, fat16;
  const wchar_t* logPath;
  std::int32_t result;
  const wchar_t* refused;
};

const Case kCases[] = {
    {{}, 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk, L""},
    {{L"/unattended"}, 1, 1, 1, 0, 0, 0, 0, 0, L"", kKvOk, L""},
    {{L"-AutoStart"}, 1, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk, L""},
    {{L"autostart", L"english"}, 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk, L""},
    {{L"/autoclose", L"-noquestions"}, 0, 1, 1, 0, 0, 0, 0, 0, L"", kKvOk, L""},
    {{L"/log", L"C:\\Logs\\Up.txt"}, 0, 0, 0, 1, 0, 0, 0, 0, L"C:\\Logs\\Up.txt", kKvOk, L""},
    {{L"/format", L"/log", L"English", L"c:\\b.log"}, 0, 0, 0, 1, 1, 0, 1, 0, L"c:\\b.log", kKvOk, L""},
    // The path is the argument after the switch, blanks, dashes and all.
    {{L"/unattended", L"/log", L"C:\\before-format-check.log"}, 1, 1, 1, 1, 0, 0, 0, 0,
     L"C:\\before-format-check.log", kKvOk, L""},
    {{L"-log", L"C:\\My Logs\\-fat16 /help.log"}, 0, 0, 0, 1, 0, 0, 0, 0, L"C:\\My Logs\\-fat16 /help.log", kKvOk, L""},
    {{L"/log", L"/format"}, 0, 0, 0, 1, 0, 0, 0, 0, L"/format", kKvOk, L""},
    {{L"/log"}, 0, 0, 0, 1, 0, 0, 0, 0, L"", kKvLogWithoutPath, L""},
    {{L"/log", L""}, 0, 0, 0, 1, 0, 0, 0, 0, L"", kKvLogWithoutPath, L""},
    {{L"/log", L"english"}, 0, 0, 0, 1, 1, 0, 0, 0, L"", kKvLogWithoutPath, L""},
    {{L"/FAT16", L"/Help"}, 0, 0, 0, 0, 0, 1, 0, 1, L"", kKvOk, L""},
    // A switch word inside a longer argument is no switch.
    {{L"/formt"}, 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvInvalidParameter, L"/formt"},
    {{L"/unattended", L"x/format"}, 1, 1, 1, 0, 0, 0, 0, 0, L"", kKvOk, L""},
    {{L"/unattended-format"}, 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvInvalidParameter, L"/unattended-format"},
    {{L"/unattended", L"-h", L"/?"}, 1, 1, 1, 0, 0, 0, 0, 0, L"", kKvInvalidParameter, L"-h"},
    {{L"-"}, 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvInvalidParameter, L"-"},
    {{L"/english", L"/log"}, 0, 0, 0, 1, 0, 0, 0, 0, L"", kKvInvalidParameter, L"/english"},
};

TEST(CommandLine, SwitchesAndLogPath) {
  test::UpdaterKit kit;
  for (const Case& c : kCases) {
    std::wstring line;
    for (const std::wstring& a : c.arguments) line += L"[" + a + L"]";
    SCOPED_TRACE(testing::Message() << "arguments " << std::string(line.begin(), line.end()));
    CKvBaseToCmdLineProcessor p(c.arguments, &kit.config);
    EXPECT_EQ(p.GetLastError(), c.result);
    EXPECT_EQ(p.m_autoStart, c.autoStart);
    EXPECT_EQ(p.m_closeWhenDone, c.closeWhenDone);
    EXPECT_EQ(p.m_noQuestions, c.noQuestions);
    EXPECT_EQ(p.m_logEnabled, c.log);
    EXPECT_EQ(p.m_englishLog, c.english);
    EXPECT_EQ(p.m_showHelp, c.help);
    EXPECT_EQ(p.m_formatDataArea, c.format);
    EXPECT_EQ(p.IsFat16Requested(), c.fat16);
    EXPECT_TRUE(p.m_logPath == c.logPath);
    EXPECT_TRUE(p.m_refusedArgument == c.refused);
  }
}

}  // namespace
}  // namespace pendrel
