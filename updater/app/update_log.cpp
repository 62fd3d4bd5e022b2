/*
 * Appends dated lines to one log file that stays open for the object's life, flushing each line; a
 * failed open or write becomes the last error.
 */
#include "updater/app/update_log.h"

#include <cstdio>

#include "platform/win/crt.h"
#include "platform/win/system.h"
#include "updater/app/kv_app_result_codes.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_text.h"

namespace pendrel {

// Every field is at least two digits and the year is cut by % 100, so the text is 17 characters
// and fits the buffer.
std::string LocalDateTimeText() {
  win::SYSTEMTIME t{};
  win::GetLocalTime(&t);
  char text[48];
  std::snprintf(text, sizeof text, "%02u/%02u/%02u %02u:%02u:%02u", t.wMonth, t.wDay, t.wYear % 100u, t.wHour,
                t.wMinute, t.wSecond);
  return text;
}

CUpdateLog::CUpdateLog(const std::wstring& path) : CKvBase("CKvBase") {
  // Text mode, created when missing, every write at the end.
  m_file = win::crt::fopen(WideToAnsi(path).c_str(), "a+");
  if (!m_file) SetError(kKvComponentFileOpen);
}

CUpdateLog::~CUpdateLog() {
  if (m_file) win::crt::fclose(m_file);
}

bool CUpdateLog::Write(const std::wstring& text) {
  if (!m_file) return true;
  std::string line = LocalDateTimeText() + ": " + WideToAnsi(text) + "\n";
  bool written = win::crt::fputs(line.c_str(), m_file) != EOF;
  // A failed flush counts as a failed write, so a full disk shows up at this entry rather than
  // later.
  if (win::crt::fflush(m_file) != 0) written = false;
  if (!written) SetError(kKvLogWrite);
  return written;
}

}  // namespace pendrel
