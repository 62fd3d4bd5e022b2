// The log the command line asks for: one text file, appended to and never
// truncated, one dated line per entry.
#pragma once

#include <string>

#include "updater/device/kv_base.h"

namespace win::crt {
struct FILE;
}

namespace pendrel {

class CUpdateLog : public CKvBase {
 public:
  // A Windows path; the last error is -11 when the file cannot be opened.
  explicit CUpdateLog(const std::wstring& path);
  ~CUpdateLog() override;
  CUpdateLog(const CUpdateLog&) = delete;
  CUpdateLog& operator=(const CUpdateLog&) = delete;

  // "<date and time>: <text>" and a line feed; nothing when not open.
  // False when the line could not be written (a full disk).
  bool Write(const std::wstring& text);

 private:
  win::crt::FILE* m_file = nullptr;
};

// The C library's "%c" form of the machine's local time ("12/31/05 23:59:58").
std::string LocalDateTimeText();

}  // namespace pendrel
