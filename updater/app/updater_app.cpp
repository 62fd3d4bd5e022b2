#include "updater/app/updater_app.h"

#include <new>

#include "platform/win/system.h"
#include "updater/app/administrator_check.h"
#include "updater/app/kv_app_result_codes.h"
#include "updater/app/kv_cmdline_processor.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_front_end.h"
#include "updater/app/kv_main_dialog.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_task_text.h"
#include "updater/app/single_instance.h"
#include "updater/app/update_log.h"
#include "updater/app/updater_language.h"
#include "updater/device/kv_error_info.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_text.h"
#include "updater/device/kv_updater.h"
#include "updater/device/os_kind.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kAppNameString = 53;
constexpr std::uint32_t kSearchingTitle = 106;
constexpr std::uint32_t kDownloadingTitle = 107;
constexpr win::LANGID kEnglish = 0x0009;

}  // namespace

CUpdaterApp::CUpdaterApp(KvFrontEnd& frontEnd, std::vector<std::wstring> arguments)
    : m_frontEnd(frontEnd), m_arguments(std::move(arguments)) {}

CUpdaterApp::~CUpdaterApp() {
  m_mainDialog.reset();
  delete m_updater;
  delete m_log;
  delete m_cmdline;
  delete m_resource;
  delete m_config;
}

bool CUpdaterApp::endWith(std::int32_t code) {
  m_endCode = code;
  return false;
}

bool CUpdaterApp::InitInstance() {
  m_config = new (std::nothrow) CKvConfigInfo;
  if (m_config) m_updater = new (std::nothrow) CKvUpdater(m_config);
  if (!m_config || !m_updater || m_updater->GetLastError() != kKvOk) return endWith(kKvOutOfMemory);

  m_langid = ChooseUpdaterLanguage(win::GetUserDefaultLangID());
  m_resource = new (std::nothrow) CKvLanguageResource(m_config, m_langid);
  if (!m_resource) return endWith(kKvOutOfMemory);
  m_resource->SetErrorInfo(m_updater->m_errorInfo);
  if (m_resource->GetLastError() == kKvResourceLibrary) {
    // No library, no log yet: the program's own string 61 names the library.
    m_updater->m_errorInfo->Record(AnsiToWide(m_resource->GetLibraryName()), *m_resource);
    std::wstring text, detail;
    ComposeMessage(kKvResourceLibrary, text, detail, false);
    m_frontEnd.ShowMessage(kKvError, text, detail, nullptr);
    return endWith(kKvResourceLibrary);
  }
  m_config->SetResource(m_resource);
  m_updater->SetResource(m_resource);

  OsKind os = GetOsKind();
  std::wstring vendorText;
  m_config->GetScsiVendorId(vendorText);
  std::string vendor(vendorText.begin(), vendorText.end());
  if ((os == kOsWin2000 || os == kOsWinXp) && !IsUserAdministrator(vendor)) {
    // On this computer the message says what is missing and how to get it.
    std::wstring text, detail;
    ComposeMessage(kKvAdministratorRequired, text, detail, false);
    std::wstring hint = RightsHint(vendor);
    if (restartWithRights(text, hint)) return endWith(kKvAdministratorRequired);
    m_frontEnd.ShowMessage(kKvError, text, hint.empty() ? detail : hint, nullptr);
    return endWith(kKvAdministratorRequired);
  }

  m_cmdline = new (std::nothrow) CKvBaseToCmdLineProcessor(m_arguments, m_config);
  if (!m_cmdline) return endWith(kKvOutOfMemory);
  if (m_cmdline->GetLastError() == kKvInvalidParameter) {
    // What the program does not know it does not guess at: the argument
    // and the usage text, and nothing more happens.
    std::wstring message;
    m_resource->GetErrorMessage(kKvInvalidParameter, message, false);
    m_frontEnd.ShowMessage(kKvError, message + L"\n" + m_cmdline->m_refusedArgument, usageText(), nullptr);
    return endWith(kKvInvalidParameter);
  }
  if (m_cmdline->GetLastError() != kKvOk) {
    ReportError(m_cmdline->GetLastError(), nullptr);
    return endWith(m_cmdline->GetLastError());
  }
  m_updater->SetCmdLine(m_cmdline);
  if (m_cmdline->m_logEnabled) {
    m_log = new (std::nothrow) CUpdateLog(m_cmdline->m_logPath);
    if (!m_log) return endWith(kKvOutOfMemory);
    // A log was asked for and cannot be had: nothing is done without it.
    if (m_log->GetLastError() != kKvOk) {
      m_updater->m_errorInfo->Set(kKvLogWrite, m_log->GetSystemError());
      delete m_log;
      m_log = nullptr;
      ReportError(kKvLogWrite, nullptr);
      return endWith(kKvLogWrite);
    }
  }

  if (m_cmdline->m_showHelp) {
    m_frontEnd.ShowSimpleMessage(kKvInformation, usageText(), nullptr);
    m_helpShown = true;
    return false;
  }

  if (m_cmdline->m_englishLog && m_langid != kEnglish &&
      m_resource->SwitchAlternateLanguage(kEnglish) == kKvResourceLibrary) {
    ReportError(kKvResourceLibrary, nullptr);
    return endWith(kKvResourceLibrary);
  }

  std::int32_t instance = ClaimSingleInstance(*m_config, m_instanceMutex);
  if (instance == kKvOtherInstanceExists) {
    std::vector<std::wstring> titles = {String(kAppNameString), String(kSearchingTitle), String(kDownloadingTitle)};
    if (m_frontEnd.BringWindowForward(titles)) return endWith(kKvOtherInstanceExists);
    ReportError(kKvOtherInstanceRuns, nullptr);
    return endWith(kKvOtherInstanceRuns);
  }
  if (instance != kKvOk) {
    ReportError(instance, nullptr);
    return endWith(instance);
  }

  RunDeviceLoop();
  return false;
}

void CUpdaterApp::SetRightsRestart(const RightsRestartPlace& place, ProcessStarter& starter) {
  m_restartPlace = place;
  m_starter = &starter;
}

// The question comes in place of the rights message where someone is there
// to answer it (not unattended, not without questions) and pkexec with the
// kit's action can give the rights: true when it was asked. Once the program
// runs again with the rights, this one ends, its work handed over.
bool CUpdaterApp::restartWithRights(const std::wstring& text, const std::wstring& hint) {
  if (!m_restartPlace) m_restartPlace = ThisComputersRestartPlace();
  if (!m_starter) m_starter = &SystemProcessStarter();
  std::optional<ProcessStart> restart = PkexecRestart(*m_restartPlace, m_arguments);
  if (!restart) return false;
  CKvBaseToCmdLineProcessor asked(m_arguments, m_config);
  if (asked.m_noQuestions) return false;
  int answer = m_frontEnd.ShowMessage(kKvQuestion, text, hint + L"\nStart Pendrel again with these rights through pkexec?",
                                      nullptr);
  if (answer != 6) return true;
  if (!m_starter->Start(*restart)) {
    m_frontEnd.ShowMessage(kKvError, text, hint + L"\npkexec could not be started.", nullptr);
    return true;
  }
  m_restarted = true;
  return true;
}

int CUpdaterApp::ExitStatus() const {
  if (m_restarted) return 0;
  if (m_endCode == kKvInvalidParameter) return 2;
  if (m_logFailed) return 1;
  if (m_endCode != kKvOk && m_endCode != kKvOtherInstanceExists) return 1;
  if (m_finalTask == kFailedTask) return 1;
  if (m_finalTask == kSucceededTask || m_helpShown) return 0;
  return m_lastFailure != kKvOk || !m_mainDialog ? 1 : 0;
}

int CUpdaterApp::PumpMessages() { return m_frontEnd.PumpMessages() ? 1 : 0; }

std::wstring CUpdaterApp::String(std::uint32_t id) {
  std::wstring text;
  if (m_resource) m_resource->LoadString(id, text, false);
  return text;
}

void CUpdaterApp::WriteLog(const std::wstring& text) {
  if (!m_log || m_logFailed || m_log->Write(text)) return;
  // Said once, in a box; the work goes on, since stopping in the middle of
  // an update would harm the player more than a missing log does.
  m_logFailed = true;
  m_updater->m_errorInfo->Set(kKvLogWrite, m_log->GetSystemError());
  ReportError(kKvLogWrite, nullptr);
}

}  // namespace pendrel
