// The device loop that runs when the program starts: look for the player as
// a disk, else as a recovery-mode device (send it the USB mass-storage
// firmware and wait for its disk), then the main dialog.
#include "platform/win/system.h"
#include "platform/win/volumes.h"
#include "updater/app/kv_cmdline_processor.h"
#include "updater/app/kv_front_end.h"
#include "updater/app/kv_main_dialog.h"
#include "updater/app/kv_recovery_window.h"
#include "updater/app/updater_app.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_updater.h"
#include "updater/device/os_kind.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kDownloadingText = 103;
constexpr std::uint32_t kSentText = 104;
// Between two rounds that found nothing, so that an empty search does not
// spin; the rounds still follow one another as quickly as a person notices.
constexpr win::DWORD kRoundPauseMs = 200;
constexpr win::DWORD kDriveChangePollMs = 500;
constexpr win::DWORD kDriveChangeTimeoutMs = 120000;
constexpr int kSettleRounds = 100;
constexpr win::DWORD kSettleRoundMs = 100;

// How long a search that nobody can cancel, or that this machine cannot
// win, goes on before it ends with the not-found message.
constexpr win::DWORD kBoundedSearchMs = 30000;

// What no further round can change: a firmware file that cannot be used
// (-11, -12), no transport for this Windows (-27), a SCSI layer without
// its entry point (-21). Each ends the search with its message.
bool searchCannotHelp(std::int32_t code) {
  return code == kKvComponentFileOpen || code == kKvComponentFileNoMarker || code == kKvNoTransport ||
         code == kKvAspiNoAdapter;
}

}  // namespace

void CUpdaterApp::RunDeviceLoop() {
  std::unique_ptr<KvRecoveryWindow> window = m_frontEnd.CreateRecoveryWindow(*this);
  window->Create();
  m_updater->m_progress = window.get();
  // Unattended, nobody presses Cancel; on NT 4 the player is never found.
  // Either search ends after its time.
  const bool bounded = (m_cmdline->m_autoStart && m_cmdline->m_closeWhenDone && m_cmdline->m_noQuestions) ||
                       !DriveLetterSearchWorks();
  win::DWORD searchStart = win::GetTickCount();
  // A round that fails as the one before it adds nothing to the log.
  std::int32_t loggedFind = kKvOk, loggedRecovery = kKvOk;
  while (!m_cancel) {
    std::int32_t r = m_updater->FindDevice();
    if (r == kKvOk || r == kKvMediaTableUnreadable) {
      m_updater->ReleaseDevice();
      window->StopAnimation();
      window->Hide();
      m_mainDialog = m_frontEnd.CreateMainDialog(*this);
      if (r == kKvMediaTableUnreadable) ReportError(r, nullptr);
      m_updater->m_progress = m_mainDialog.get();
      if (m_cmdline->m_autoStart) {
        m_mainDialog->ShowModeless();
        m_mainDialog->OnStart();
        while (PumpMessages()) {
        }
      } else {
        m_mainDialog->RunModal();
      }
      m_finalTask = m_mainDialog->GetFinalTask();
      break;
    }
    if (searchCannotHelp(r)) {
      ReportError(r, nullptr);
      m_endCode = r;
      break;
    }
    // Not usable as a disk: perhaps in recovery mode. A failed round is
    // only logged.
    if (m_log && r != loggedFind) ReportError(r, nullptr, true);
    loggedFind = r;
    std::int32_t q = m_updater->OpenRecoveryDevice();
    if (searchCannotHelp(q)) {
      ReportError(q, nullptr);
      m_endCode = q;
      break;
    }
    if (q != kKvOk) {
      if (m_log && q != loggedRecovery) ReportError(q, nullptr, true);
      loggedRecovery = q;
      if (bounded && win::GetTickCount() - searchStart > kBoundedSearchMs) {
        ReportError(kKvPlayerNotFound, nullptr);
        m_endCode = kKvPlayerNotFound;
        break;
      }
      PumpMessages();
      if (!m_cancel) win::Sleep(kRoundPauseMs);
      continue;
    }
    std::int32_t h = recoveryDownload(*window);
    if (h != kKvOk) {
      m_endCode = h;
      break;
    }
    // The player starts again as a new disk: a new search.
    searchStart = win::GetTickCount();
    loggedFind = loggedRecovery = kKvOk;
    PumpMessages();
  }
  m_updater->m_progress = m_mainDialog.get();
  window.reset();
  m_cancel = 1;
}

std::int32_t CUpdaterApp::recoveryDownload(KvRecoveryWindow& window) {
  win::DWORD before = win::GetLogicalDrives();
  window.ShowDownloading();
  if (m_log) WriteLog(String(kDownloadingText));
  std::int32_t h = m_updater->RecoverDevice(&window);
  ReportError(h, nullptr);
  if (h != kKvOk) return h;
  window.SetText(String(kSentText));
  window.ShowWaiting();
  WaitForDriveChange(before);
  return kKvOk;
}

void CUpdaterApp::WaitForDriveChange(win::DWORD drivesBefore) {
  win::DWORD start = win::GetTickCount();
  while (!m_cancel) {
    PumpMessages();
    win::Sleep(kDriveChangePollMs);
    if (win::GetLogicalDrives() != drivesBefore) break;
    if (win::GetTickCount() - start > kDriveChangeTimeoutMs) return;
  }
  // The new disk settles before the next search.
  for (int i = 0; i < kSettleRounds; ++i) {
    if (m_cancel) return;
    win::Sleep(kSettleRoundMs);
    PumpMessages();
  }
}

}  // namespace pendrel
