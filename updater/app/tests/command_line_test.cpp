// The updater's command line in English: switch words after a dash or a
// slash anywhere inside a token, the log path after the log switch (and
// after the English-log word), the stop at the first empty token.
#include <gtest/gtest.h>

#include "updater/app/kv_cmdline_processor.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/tests/updater_kit.h"

namespace pendrel {
namespace {

struct Case {
  const wchar_t* line;
  int autoStart, closeWhenDone, noQuestions, log, english, help, format, fat16;
  const wchar_t* logPath;
  std::int32_t result;
};

const Case kCases[] = {
    {L"", 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"/unattended", 1, 1, 1, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"-autostart", 1, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"x/AUTOSTARTx", 1, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"autostart", 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"/autoclose -noquestions", 0, 1, 1, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"/log C:\\Logs\\Up.txt", 0, 0, 0, 1, 0, 0, 0, 0, L"C:\\Logs\\Up.txt", kKvOk},
    {L"/format /log english c:\\b.log", 0, 0, 0, 1, 1, 0, 1, 0, L"c:\\b.log", kKvOk},
    {L"/log", 0, 0, 0, 1, 0, 0, 0, 0, L"", kKvLogWithoutPath},
    {L"/log ", 0, 0, 0, 1, 0, 0, 0, 0, L"", kKvLogWithoutPath},
    {L"/log english", 0, 0, 0, 1, 1, 0, 0, 0, L"", kKvLogWithoutPath},
    {L"/format  /autostart", 0, 0, 0, 0, 0, 0, 1, 0, L"", kKvOk},
    {L"/FAT16 /Help", 0, 0, 0, 0, 0, 1, 0, 1, L"", kKvOk},
    {L"fat16 english", 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk},
    {L"/-/-/-", 0, 0, 0, 0, 0, 0, 0, 0, L"", kKvOk},
};

TEST(CommandLine, SwitchesAndLogPath) {
  test::UpdaterKit kit;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "line \"" << std::string(c.line, c.line + std::wcslen(c.line)) << "\"");
    CKvBaseToCmdLineProcessor p(c.line, &kit.config);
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
  }
}

}  // namespace
}  // namespace pendrel
