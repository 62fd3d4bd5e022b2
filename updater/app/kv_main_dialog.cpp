/*
 * Runs the updater's main window. It is a progress sink the updater reports tasks and steps to,
 * and it also handles the window's events. OnStart calls BeginDeviceOperation, chooses
 * format-and-download, download or nothing, runs that choice, reports the result and refreshes
 * versions. EndDeviceOperation then restores the controls. m_active is set only between the begin
 * and end calls; outside it, SetTotal, BeginTask, Step and StepTotal leave the bars alone. Errors
 * go through m_app.ReportError with the window's handle.
 */
#include "updater/app/kv_main_dialog.h"

#include <cstdio>

#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/paths.h"
#include "platform/win/system.h"
#include "updater/app/kv_app_result_codes.h"
#include "updater/app/kv_cmdline_processor.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_format_reason.h"
#include "updater/app/kv_front_end.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_task_text.h"
#include "updater/app/updater_app.h"
#include "updater/device/kv_error_info.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_text.h"
#include "updater/device/kv_updater.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kAppNameString = 53;
constexpr std::uint32_t kLayoutQuestion = 161;
constexpr std::uint32_t kFormatQuestion = 162;
constexpr std::uint32_t kStartedText = 207;
constexpr std::uint32_t kFormatByDefaultQuestion = 631;
constexpr std::uint32_t kDetailsCaption = 154;
// This is the overall bar's range before the updater gives a total through SetTotal.
constexpr std::int32_t kInitialOverallRange = 20;
// The shell is given this long to see the player's media go and come.
constexpr win::DWORD kMediaChangePauseMs = 1000;

}  // namespace

KvMainDialog::KvMainDialog(CUpdaterApp& app) : CKvProgress("CKvProgress"), m_app(app) {}

// Keeps the field and the shown box in step. OnFormatCheck sets only the field, because the box
// already shows the user's click.
void KvMainDialog::setFormatChecked(bool checked) {
  m_formatChecked = checked;
  showFormatBox(checked);
}

void KvMainDialog::OnInitDialog() {
  std::int32_t byDefault = 0;
  m_app.Config().GetFormatByDefault(byDefault);
  CKvBaseToCmdLineProcessor* cmdline = m_app.CmdLine();
  // The box starts checked when the format switch or the config's default asks for it.
  setFormatChecked((cmdline && cmdline->m_formatDataArea) || byDefault);
  showTitle(m_app.String(kAppNameString));
  showControlsEnabled(true);
  m_overallRange = kInitialOverallRange;
  m_overallPosition = 0;
  showOverallBar(m_overallPosition, m_overallRange);
  RefreshVersions();
}

void KvMainDialog::RefreshVersions() {
  const CKvVersionInfo* current = nullptr;
  const CKvVersionInfo* upgrade = nullptr;
  std::int32_t r = m_app.Updater().GetVersions(current, upgrade);
  // Both versions are needed. A success that leaves either pointer null is reported as
  // kKvNoDevice.
  if (r != kKvOk || !current || !upgrade) {
    m_app.ReportError(r != kKvOk ? r : kKvNoDevice, m_handle);
    return;
  }
  showVersions(current->ToString(), upgrade->ToString());
}

void KvMainDialog::OnFormatCheck(bool checked) {
  m_formatChecked = checked;
  // Checking the box asks for confirmation, and No (7) unchecks it again. Unchecking asks nothing.
  if (checked && m_app.FrontEnd().ShowSimpleMessage(kKvQuestion, m_app.String(kFormatQuestion), m_handle) == 7)
    setFormatChecked(false);
}

std::int32_t KvMainDialog::ChooseDownloadKind(std::int32_t& kind) {
  // With the box checked, the format goes ahead without the layout check.
  if (m_formatChecked) {
    kind = kFormatAndDownload;
    return kKvOk;
  }
  kind = kDownloadOnly;
  std::int32_t matches = 0;
  std::int32_t r = m_app.Updater().CheckMediaLayout(matches);
  // On an error, kind stays kDownloadOnly. OnStart reports the error and runs nothing.
  if (r != kKvOk) return r;
  // matches == 1 means the layout fits, so a plain download is enough.
  if (matches == 1) return kKvOk;
  CKvBaseToCmdLineProcessor* cmdline = m_app.CmdLine();
  if ((cmdline && cmdline->m_noQuestions) ||
      m_app.FrontEnd().ShowSimpleMessage(kKvQuestion, m_app.String(kLayoutQuestion), m_handle) == 6) {
    setFormatChecked(true);
    kind = kFormatAndDownload;
    announceFormat();
  } else {
    // Declining leaves kind at kNothing while still returning kKvOk.
    kind = kNothing;
  }
  return kKvOk;
}

// Nobody asked for the format: the progress text and the log say why it
// comes and what it costs before anything starts.
void KvMainDialog::announceFormat() {
  // The reason is shown in the user's language (false) and logged in the log's language (true).
  const KvLayoutMismatch why = m_app.Updater().GetLayoutMismatch();
  showStatusText(FormatReasonText(m_app.Resource(), m_app.Config(), why, false));
  showOverallBar(m_overallPosition, m_overallRange);
  if (m_app.Logging()) m_app.WriteLog(FormatReasonText(m_app.Resource(), m_app.Config(), why, true));
  m_app.PumpMessages();
}

void KvMainDialog::OnStart() {
  CKvBaseToCmdLineProcessor* cmdline = m_app.CmdLine();
  std::int32_t byDefault = 0;
  m_app.Config().GetFormatByDefault(byDefault);
  // When the format is both the default and checked, the user must answer Yes unless no-questions
  // is set. Any other answer returns before the device is touched.
  if (m_formatChecked && byDefault && !(cmdline && cmdline->m_noQuestions) &&
      m_app.FrontEnd().ShowSimpleMessage(kKvQuestion, m_app.String(kFormatByDefaultQuestion), m_handle) != 6)
    return;
  // BeginDeviceOperation has already reported its own error.
  if (BeginDeviceOperation() != kKvOk) return;

  std::int32_t kind = kNothing;
  std::int32_t e = ChooseDownloadKind(kind);
  if (e != kKvOk) {
    m_app.ReportError(e, m_handle);
  } else {
    std::int32_t c = kKvOk;
    if (kind == kFormatAndDownload)
      c = m_app.Updater().FormatAndDownload();
    else if (kind == kDownloadOnly)
      c = m_app.Updater().Download();
    m_app.ReportError(c, m_handle);
    // The versions are read again so the window shows what the player holds now.
    RefreshVersions();
    // The settings file goes only after a plain download that succeeded.
    if (kind == kDownloadOnly && c == kKvOk) removeSettingsFile();
    // Declining the format is the user's choice, not a failure: nothing was
    // done and the status says the operation went well, as the log does.
    showFinalStatus(c == kKvOk ? kSucceededTask : kFailedTask);
  }
  EndDeviceOperation();
  // This close happens only after an operation began, whether it succeeded or not. A failed start
  // returned above.
  if (cmdline && cmdline->m_closeWhenDone) endDialog();
}

// The player keeps its settings in X:\SETTINGS.DAT; new firmware must not
// read the old one. Read-only or not, it goes.
void KvMainDialog::removeSettingsFile() {
  wchar_t letter = m_app.Updater().GetDriveLetter();
  if (!letter) return;
  // E.g. the letter 'E' gives "E:\SETTINGS.DAT".
  std::string path = std::string(1, static_cast<char>(letter)) + ":\\SETTINGS.DAT";
  if (win::GetFileAttributesA(path.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
    // Not there is fine; a file system that cannot be reached (not mounted
    // again) leaves the old settings for the new firmware: that is said.
    win::DWORD error = win::GetLastError();
    if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND) return;
    // The system error code is stored in the updater's error info together with the application
    // code, then reported.
    m_app.Updater().m_errorInfo->Set(kKvSettingsFileDelete, error);
    m_app.ReportError(kKvSettingsFileDelete, m_handle);
    return;
  }
  // The attributes are cleared first, because DeleteFileA fails on a read-only file.
  win::SetFileAttributesA(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  if (!win::DeleteFileA(path.c_str())) {
    m_app.Updater().m_errorInfo->Set(kKvSettingsFileDelete, win::GetLastError());
    m_app.ReportError(kKvSettingsFileDelete, m_handle);
  }
}

void KvMainDialog::showFinalStatus(std::int32_t task) {
  m_finalTask = task;
  // This is a one-step task: BeginTask fills the overall bar and shows the text, then Step(1)
  // fills the task bar.
  BeginTask(task, 1);
  Step(1);
}

void KvMainDialog::OnShowDetails() {
  CKvUpdater& updater = m_app.Updater();
  std::int32_t r = updater.FindDevice();
  // The device is found only to check that it is there, and released at once. An unreadable media
  // table is no error here.
  updater.ReleaseDevice();
  // Not found is reported as kKvPlayerGoneAtDetails. Other errors are reported, and the versions
  // are still tried.
  if (r == kKvPlayerNotFound)
    m_app.ReportError(kKvPlayerGoneAtDetails, m_handle);
  else if (r != kKvOk && r != kKvMediaTableUnreadable)
    m_app.ReportError(r, m_handle);

  const CKvVersionInfoPtrArray* current = nullptr;
  const CKvVersionInfoPtrArray* upgrade = nullptr;
  std::uint16_t chip = 0;
  r = updater.GetComponentVersions(current, upgrade);
  if (r == kKvOk) r = updater.GetChipRevision(chip);
  if (r != kKvOk || !current || !upgrade) {
    m_app.ReportError(r != kKvOk ? r : kKvNoDevice, m_handle);
    return;
  }

  KvDeviceDetails details;
  details.caption = m_app.String(kDetailsCaption);
  char folder[win::MAX_PATH + 1] = {};
  win::GetCurrentDirectoryA(sizeof folder, folder);
  std::wstring folderText = AnsiToWide(folder);
  // A trailing backslash is dropped so the join below gives one separator, e.g. "C:\" plus
  // "FW.BIN" gives "C:\FW.BIN".
  if (!folderText.empty() && folderText.back() == L'\\') folderText.pop_back();
  CKvConfigInfo& config = m_app.Config();
  std::uint8_t count = 0;
  config.GetComponentCount(count);
  // Config components count from 1, while the version arrays count from 0, hence n - 1. A missing
  // version leaves its cell empty.
  for (std::uint8_t n = 1; n <= count; ++n) {
    KvDeviceDetails::Row row;
    config.GetComponentDisplayName(n, row.name);
    std::wstring file;
    config.GetComponentFileName(n, file);
    if (const CKvVersionInfo* v = current->At(n - 1u)) row.current = v->ToString();
    if (const CKvVersionInfo* v = upgrade->At(n - 1u)) row.upgrade = v->ToString();
    row.path = folderText + L"\\" + file;
    details.rows.push_back(row);
  }
  char hex[8];
  // The chip revision is written in lowercase hex without a prefix, e.g. 0x1A2 gives "1a2". A
  // 16-bit value needs at most 4 digits and the NUL.
  std::snprintf(hex, sizeof hex, "%x", chip);
  details.chipRevision = AnsiToWide(hex);
  std::int32_t show = 1;
  config.GetShowDeviceDetails(show);
  details.showChip = show != 0;
  showDetails(details);
}

void KvMainDialog::OnClose() { endDialog(); }

void KvMainDialog::OnCancel() {
  // Cancel is ignored while a device operation runs. Close always ends the dialog.
  if (m_active) return;
  endDialog();
}

// The total is always stored, but the bar's range changes only while an operation is active.
void KvMainDialog::SetTotal(std::int32_t steps) {
  m_total = steps;
  if (!m_active) return;
  m_overallRange = steps;
  showOverallBar(m_overallPosition, m_overallRange);
}

void KvMainDialog::BeginTask(std::int32_t task, std::int32_t steps) {
  m_task = task;
  m_steps = steps;
  if (!m_active) return;
  // Each task restarts the task bar at 0 of its own step count.
  m_taskRange = steps;
  m_taskPosition = 0;
  showTaskBar(m_taskPosition, m_taskRange);
  // The final status fills the overall bar; filled before its text shows,
  // the text never stands beside a bar that is not full.
  const bool finalStatus = task == kFailedTask || task == kSucceededTask;
  if (finalStatus) m_overallPosition = m_overallRange;
  std::wstring text = TaskText(m_app.Resource(), task);
  showStatusText(text);
  m_app.WriteLog(text);
  m_app.PumpMessages();
  // Each task moves the overall bar on by one, and the bar never passes its range.
  StepTotal();
  if (finalStatus) showOverallBar(m_overallPosition, m_overallRange);
}

void KvMainDialog::Step(std::int32_t advance) {
  // An advance of 0, or a bar that is already full, moves nothing. Messages are pumped either way.
  if (m_active && advance && m_taskPosition < m_taskRange) {
    ++m_taskPosition;
    showTaskBar(m_taskPosition, m_taskRange);
  }
  m_app.PumpMessages();
}

void KvMainDialog::StepTotal() {
  if (!m_active) return;
  if (m_overallPosition < m_overallRange) ++m_overallPosition;
  showOverallBar(m_overallPosition, m_overallRange);
}

std::int32_t KvMainDialog::BeginDeviceOperation() {
  // m_active is set before FindDevice and cleared again if the start fails.
  m_active = 1;
  if (m_app.Logging()) m_app.WriteLog(m_app.String(kStartedText));
  std::int32_t r = m_app.Updater().FindDevice();
  // An unreadable media table still counts as found: the layout check then offers the format for
  // it.
  if (r == kKvOk || r == kKvMediaTableUnreadable) {
    showStatusText(std::wstring());
    m_taskPosition = m_overallPosition = 0;
    showTaskBar(m_taskPosition, m_taskRange);
    showOverallBar(m_overallPosition, m_overallRange);
    showControlsEnabled(false);
    win::Sleep(kMediaChangePauseMs);
    return kKvOk;
  }
  // Not found is reported as kKvPlayerGoneAtStart, so the error tells that the search at Start
  // failed.
  if (r == kKvPlayerNotFound) r = kKvPlayerGoneAtStart;
  m_app.ReportError(r, m_handle);
  m_active = 0;
  return r;
}

void KvMainDialog::EndDeviceOperation() {
  std::int32_t byDefault = 0;
  m_app.Config().GetFormatByDefault(byDefault);
  CKvBaseToCmdLineProcessor* cmdline = m_app.CmdLine();
  // After every operation the box returns to the default or the switch, so a user's check does not
  // carry over to the next run.
  setFormatChecked(byDefault || (cmdline && cmdline->m_formatDataArea));
  showControlsEnabled(true);
  win::Sleep(kMediaChangePauseMs);
  // m_active is cleared only after the pause, and the controls are already enabled by then.
  m_active = 0;
}

}  // namespace pendrel
