// How the application turns a result code into its message: the main text
// and the detail text, the kind of box, and the log entry.
#include "updater/app/kv_app_result_codes.h"
#include "updater/app/kv_cmdline_processor.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_front_end.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_system_message.h"
#include "updater/app/kv_text_format.h"
#include "updater/app/updater_app.h"
#include "updater/device/kv_error_info.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_updater.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kResourceLibraryString = 61;
constexpr std::uint32_t kUnknownCodeString = 159;
constexpr std::uint32_t kPlayerMessageString = 208;
constexpr std::uint32_t kSystemMessageString = 209;
constexpr std::uint32_t kUnexpectedString = 630;
constexpr std::uint32_t kUsageString = 205;

// The codes whose detail text is the system's reason (string 209). The
// lock and the unlock have it too: on Linux they fail for more than another
// program's use of the player (a write-protected medium, a file system that
// will not mount again), and the reason tells the user which.
bool hasSystemDetail(std::int32_t code) {
  return code == kKvSettingsFileDelete || (code >= kKvLogWrite && code <= -44) || code == kKvIconNotLoaded ||
         code == kKvSectorWrite || code == kKvStringNotLoaded || code == kKvLockFailed || code == kKvUnlockFailed;
}

}  // namespace

void CUpdaterApp::ComposeMessage(std::int32_t code, std::wstring& text, std::wstring& detail, bool useAlternate) {
  text.clear();
  detail.clear();
  CKvErrorInfo& info = *m_updater->m_errorInfo;
  auto load = [&](std::uint32_t id) {
    std::wstring s;
    m_resource->LoadString(id, s, useAlternate);
    return s;
  };
  auto errorMessage = [&](std::int32_t c) {
    std::wstring s;
    m_resource->GetErrorMessage(c, s, useAlternate);
    return s;
  };
  // Without a library string 209 cannot be had; the system's reason still can.
  auto systemDetail = [&]() {
    std::wstring s = load(kSystemMessageString);
    return s.empty() ? SystemMessageText(info.systemError(), m_langid) : s;
  };

  if (code == kKvUnexpected) {
    text = load(kUnexpectedString);
    detail = systemDetail();
  } else if (code == kKvResourceLibrary) {
    text = FormatText(load(kResourceLibraryString), {info.message()});
    detail = systemDetail();
  } else if (hasSystemDetail(code)) {
    text = errorMessage(code);
    detail = systemDetail();
  } else if (code == kKvUnexpected50) {
    text = load(kUnexpectedString);
    detail = errorMessage(code) + info.message();
  } else if (code == kKvIoctlFailed) {
    text = systemDetail();
  } else if (code == kKvCheckCondition) {
    text = errorMessage(code);
    detail = load(kPlayerMessageString) + info.message();
  } else if (code == kKvComponentFileOpen || code == kKvComponentFileNoMarker) {
    // Both name the file: with four of them the user must know which one.
    std::wstring file;
    m_config->GetComponentFileName(info.extraCode(), file);
    text = FormatText(errorMessage(code), {file});
  } else if (code > 0 || code < -59) {
    text = load(kUnknownCodeString);
  } else {
    text = errorMessage(code);
  }
}

void CUpdaterApp::ReportError(std::int32_t code, win::HWND parent, bool logOnly) {
  if (!logOnly && code != kKvOk && code != kKvMediaTableUnreadable) m_lastFailure = code;
  if (!logOnly && code != kKvOk) {
    int kind = kKvError;
    bool show = true;
    if (code == kKvPlayerGoneAtStart || code == kKvPlayerGoneAtDetails) kind = kKvWarning;
    if (code == kKvMediaTableUnreadable) {
      kind = kKvInformation;
      show = !(m_cmdline && m_cmdline->m_noQuestions);
    }
    if (show) {
      std::wstring text, detail;
      ComposeMessage(code, text, detail, false);
      m_frontEnd.ShowMessage(kind, text, detail, parent);
    }
  }
  if (m_log && !m_logFailed) {
    std::wstring text, detail;
    ComposeMessage(code, text, detail, true);
    WriteLog(detail.empty() ? text : text + L"\r\n" + detail);
  }
}

// The table's usage text has twenty places: the program's file name and the
// nineteen switch words, in the order they stand in it.
std::wstring CUpdaterApp::usageText() {
  static constexpr std::uint32_t kWords[] = {200, 201, 202, 199, 204, 198, 198, 206, 200, 201,
                                             202, 199, 200, 201, 202, 204, 198, 198, 206};
  std::wstring program;
  m_config->GetUpdaterFileName(program);
  std::wstring w[19];
  for (std::size_t i = 0; i < 19; ++i) m_resource->LoadString(kWords[i], w[i], false);
  return FormatText(String(kUsageString), {program, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
                                w[12], w[13], w[14], w[15], w[16], w[17], w[18]});
}

}  // namespace pendrel
