#include "updater/app/kv_cmdline_processor.h"

#include <vector>

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/device/kv_result_codes.h"

namespace pendrel {
namespace {

// Tokens at single blanks; the first empty token (two blanks in a row, a
// blank at either end) ends the list.
std::vector<std::wstring> tokensOf(const std::wstring& line) {
  std::vector<std::wstring> tokens;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t blank = line.find(L' ', start);
    std::wstring token = line.substr(start, blank == std::wstring::npos ? std::wstring::npos : blank - start);
    if (token.empty()) break;
    tokens.push_back(token);
    if (blank == std::wstring::npos) break;
    start = blank + 1;
  }
  return tokens;
}

// A switch word counts after a dash or a slash anywhere inside a token. A
// word the library could not give never counts.
bool switchPresent(const std::vector<std::wstring>& tokens, const std::wstring& word) {
  if (word.empty()) return false;
  for (const std::wstring& token : tokens)
    if (token.find(L'-' + word) != std::wstring::npos || token.find(L'/' + word) != std::wstring::npos) return true;
  return false;
}

bool wordPresent(const std::vector<std::wstring>& tokens, const std::wstring& word) {
  if (word.empty()) return false;
  for (const std::wstring& token : tokens)
    if (token.find(word) != std::wstring::npos) return true;
  return false;
}

// The blank-delimited token that starts at `start` (empty past the end).
std::wstring tokenAt(const std::wstring& line, std::size_t start) {
  if (start >= line.size()) return {};
  std::size_t blank = line.find(L' ', start);
  return line.substr(start, blank == std::wstring::npos ? std::wstring::npos : blank - start);
}

}  // namespace

std::wstring LowerCased(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
  return text;
}

CKvBaseToCmdLineProcessor::CKvBaseToCmdLineProcessor(const std::wstring& commandLine, CKvConfigInfo* config)
    : CKvBase("CKvBaseToCmdLineProcessor"), m_config(config) {
  reset();
  std::int32_t r = parse(commandLine);
  if (r != kKvOk) SetError(r);
}

void CKvBaseToCmdLineProcessor::reset() {
  m_noQuestions = m_autoStart = m_closeWhenDone = m_formatDataArea = m_logEnabled = 0;
  m_showHelp = m_fat16 = 0;
  m_logPath.clear();
  m_fixed = 1;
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

std::int32_t CKvBaseToCmdLineProcessor::parse(const std::wstring& commandLine) {
  std::vector<std::wstring> tokens = tokensOf(LowerCased(commandLine));
  bool unattended = switchPresent(tokens, m_unattendedWord);
  m_autoStart = switchPresent(tokens, m_autoStartWord) || unattended;
  m_closeWhenDone = switchPresent(tokens, m_closeWhenDoneWord) || unattended;
  m_noQuestions = switchPresent(tokens, m_noQuestionsWord) || unattended;

  m_logEnabled = switchPresent(tokens, m_logWord);
  if (m_logEnabled) {
    m_englishLog = wordPresent(tokens, m_englishWord);
    // The path is the token after the switch, in the case the user wrote
    // it (lower case serves Windows, not a file system that keeps case).
    // The switch is the first occurrence of the word after a dash or a
    // slash, the one the presence test found.
    std::wstring lower = LowerCased(commandLine);
    std::size_t at = std::wstring::npos;
    for (std::size_t from = 0; (from = lower.find(m_logWord, from)) != std::wstring::npos; ++from)
      if (from > 0 && (lower[from - 1] == L'-' || lower[from - 1] == L'/')) {
        at = from;
        break;
      }
    std::size_t start = at + m_logWord.size() + 1;
    std::wstring path = tokenAt(commandLine, start);
    if (m_englishLog && LowerCased(path) == m_englishWord) path = tokenAt(commandLine, start + path.size() + 1);
    m_logPath = path;
  }
  m_showHelp = switchPresent(tokens, m_helpWord);
  m_formatDataArea = switchPresent(tokens, m_formatWord);
  m_fat16 = switchPresent(tokens, m_fat16Word);
  return m_logEnabled && m_logPath.empty() ? kKvLogWithoutPath : kKvOk;
}

}  // namespace pendrel
