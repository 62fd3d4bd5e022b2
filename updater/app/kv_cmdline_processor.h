// The updater's command line: switch words from the language library
// ("/unattended", "/log path", ...). A switch is a whole argument: a dash
// or a slash and the word; the argument after the log switch (after its
// English word, when given) is the log path, whatever it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

  // Parses the arguments (without the program's name); the last error is
  // 0, -7 for an argument that starts with a dash or a slash but names no
  // switch (the first one is kept in m_refusedArgument), or -42 for the
  // log switch without a path.
  CKvBaseToCmdLineProcessor(const std::vector<std::wstring>& arguments, CKvConfigInfo* config);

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
  std::wstring m_refusedArgument;

 private:
  void reset();
  std::int32_t parse(const std::vector<std::wstring>& arguments);

  std::wstring m_logWord, m_unattendedWord, m_autoStartWord, m_closeWhenDoneWord, m_noQuestionsWord,
      m_formatWord, m_helpWord, m_englishWord, m_fat16Word;
  CKvConfigInfo* m_config;
};

// Lower case of the letters A to Z only, as the C library's "C" locale has it.
std::wstring LowerCased(std::wstring text);

}  // namespace pendrel
