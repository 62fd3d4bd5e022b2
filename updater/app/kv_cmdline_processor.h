// The updater's command line: switch words from the language library
// ("/unattended", "/log path", ...), each recognised anywhere inside a
// token after a dash or a slash.
#pragma once

#include <cstdint>
#include <string>

#include "updater/device/kv_base.h"

namespace pendrel {

class CKvConfigInfo;

class CKvBaseToCmdLineProcessor : public CKvBase {
 public:
  // String numbers of the switch words.
  static constexpr std::uint32_t kLogWord = 198;
  static constexpr std::uint32_t kUnattendedWord = 199;
  static constexpr std::uint32_t kAutoStartWord = 200;
  static constexpr std::uint32_t kCloseWhenDoneWord = 201;
  static constexpr std::uint32_t kNoQuestionsWord = 202;
  static constexpr std::uint32_t kFormatWord = 204;
  static constexpr std::uint32_t kHelpWord = 206;
  static constexpr std::uint32_t kEnglishLogWord = 625;

  // Parses the command line (the arguments, without the program's name);
  // the last error is 0, or -42 for the log switch without a path.
  CKvBaseToCmdLineProcessor(const std::wstring& commandLine, CKvConfigInfo* config);

  virtual std::int32_t IsFat16Requested() const { return m_fat16; }

  std::int32_t m_noQuestions = 0;
  std::int32_t m_autoStart = 0;
  std::int32_t m_closeWhenDone = 0;
  std::int32_t m_formatDataArea = 0;
  std::int32_t m_logEnabled = 0;
  std::int32_t m_fixed = 1;
  std::int32_t m_showHelp = 0;
  std::int32_t m_englishLog = 0;
  std::int32_t m_fat16 = 0;
  std::wstring m_logPath;

 private:
  void reset();
  std::int32_t parse(const std::wstring& commandLine);

  std::wstring m_logWord, m_unattendedWord, m_autoStartWord, m_closeWhenDoneWord, m_noQuestionsWord,
      m_formatWord, m_helpWord, m_englishWord, m_fat16Word;
  CKvConfigInfo* m_config;
};

// Lower case of the letters A to Z only, as the C library's "C" locale has it.
std::wstring LowerCased(std::wstring text);

}  // namespace pendrel
