/*
 * Turns the updater's arguments into flag fields. The constructor first resets every field and
 * loads the switch words from the config's resource strings, lower-cased. It then parses, and
 * records any non-zero result with SetError. Matching ignores the case of A to Z only. The
 * unattended switch is not kept as a field: it turns on auto start, close-when-done and
 * no-questions after the loop.
 */
#include "updater/app/kv_cmdline_processor.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/device/kv_result_codes.h"

namespace pendrel {

std::wstring LowerCased(std::wstring text) {
  // Only ASCII capitals change, e.g. L"LOG" becomes L"log". Any other character is left as it is.
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
  return text;
}

CKvBaseToCmdLineProcessor::CKvBaseToCmdLineProcessor(const std::vector<std::wstring>& arguments,
                                                     CKvConfigInfo* config)
    : CKvBase("CKvBaseToCmdLineProcessor"), m_config(config) {
  // Reset must run first: parse compares against the words that reset loads.
  reset();
  std::int32_t r = parse(arguments);
  if (r != kKvOk) SetError(r);
}

void CKvBaseToCmdLineProcessor::reset() {
  m_noQuestions = m_autoStart = m_closeWhenDone = m_formatDataArea = m_logEnabled = 0;
  m_showHelp = m_englishLog = m_fat16 = 0;
  m_logPath.clear();
  m_refusedArgument.clear();
  m_fixed = 1;
  // Without a config or a resource, every library word stays empty and never matches. fat16 is
  // then the only switch accepted.
  CKvResource* resource = m_config ? m_config->GetResource() : nullptr;
  auto word = [&](std::uint32_t id, std::wstring& out) {
    out.clear();
    if (resource) resource->GetString(id, out);
    out = LowerCased(out);
  };
  word(kLogWord, m_logWord);
  word(kUnattendedWord, m_unattendedWord);
  word(kAutoStartWord, m_autoStartWord);
  word(kCloseWhenDoneWord, m_closeWhenDoneWord);
  word(kNoQuestionsWord, m_noQuestionsWord);
  word(kFormatWord, m_formatWord);
  word(kHelpWord, m_helpWord);
  word(kEnglishLogWord, m_englishWord);
  m_fat16Word = L"fat16";
}

std::int32_t CKvBaseToCmdLineProcessor::parse(const std::vector<std::wstring>& arguments) {
  bool unattended = false;
  // A word the library could not give never counts.
  auto is = [](const std::wstring& word, const std::wstring& candidate) { return !word.empty() && word == candidate; };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    // Words without a sign are nobody's: the log path and its English word
    // are taken with their switch below.
    if (argument.empty() || (argument[0] != L'-' && argument[0] != L'/')) continue;
    // Drops the sign, so "/LOG" and "-log" both become "log".
    const std::wstring word = LowerCased(argument.substr(1));
    if (is(m_logWord, word)) {
      // The English word, then the path: taken as they are, never read as switches.
      bool english = i + 1 < arguments.size() && is(m_englishWord, LowerCased(arguments[i + 1]));
      if (english) ++i;
      std::wstring path = i + 1 < arguments.size() ? arguments[++i] : std::wstring();
      // Only the first log switch counts. A later one still uses up its arguments but changes
      // nothing.
      if (!m_logEnabled) {
        m_logEnabled = 1;
        m_englishLog = english ? 1 : 0;
        m_logPath = path;
      }
    } else if (is(m_unattendedWord, word)) {
      unattended = true;
    } else if (is(m_autoStartWord, word)) {
      m_autoStart = 1;
    } else if (is(m_closeWhenDoneWord, word)) {
      m_closeWhenDone = 1;
    } else if (is(m_noQuestionsWord, word)) {
      m_noQuestions = 1;
    } else if (is(m_helpWord, word)) {
      m_showHelp = 1;
    } else if (is(m_formatWord, word)) {
      m_formatDataArea = 1;
    } else if (is(m_fat16Word, word)) {
      m_fat16 = 1;
    } else if (m_refusedArgument.empty()) {
      // Only the first unknown switch is kept, and parsing goes on.
      m_refusedArgument = argument;
    }
  }
  if (unattended) m_autoStart = m_closeWhenDone = m_noQuestions = 1;
  // An unknown switch is reported ahead of a log switch that has no path.
  if (!m_refusedArgument.empty()) return kKvInvalidParameter;
  return m_logEnabled && m_logPath.empty() ? kKvLogWithoutPath : kKvOk;
}

}  // namespace pendrel
