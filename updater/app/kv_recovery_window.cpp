/*
 * Drives the recovery progress window through its abstract show operations. Create sets the Cancel
 * text and the waiting look and marks the sink active; ShowDownloading or StopAnimation swap the
 * animation for the bar; BeginTask and Step move that single bar. The bar's visibility, position
 * and range are kept here, so each showBar call repaints the whole state. Overall totals are
 * ignored, and Cancel only sets the application's flag.
 */
#include "updater/app/kv_recovery_window.h"

#include "updater/app/kv_resource.h"
#include "updater/app/updater_app.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kWaitingText = 102;
constexpr std::uint32_t kDownloadingText = 103;
constexpr std::uint32_t kWaitingTitle = 106;
constexpr std::uint32_t kDownloadingTitle = 107;
constexpr std::uint32_t kCancelText = 632;

}  // namespace

KvRecoveryWindow::KvRecoveryWindow(CUpdaterApp& app) : CKvProgress("CKvProgress"), m_app(app) {}

void KvRecoveryWindow::Create() {
  showCancelText(m_app.String(kCancelText));
  ShowWaiting();
  // Step ignores every advance until this is set, so a step sent before Create leaves the bar
  // where it is.
  m_active = 1;
}

void KvRecoveryWindow::BeginTask(std::int32_t task, std::int32_t steps) {
  m_task = task;
  m_steps = steps;
  // The range becomes the task's step count and the position restarts at zero, while visibility is
  // kept: a task begun in the waiting look stays hidden.
  m_barRange = steps;
  m_barPosition = 0;
  showBar(m_barVisible, m_barPosition, m_barRange);
}

void KvRecoveryWindow::Step(std::int32_t advance) {
  if (!m_active || !advance) return;
  // Any nonzero advance moves exactly one step, capped at the range: a 3-step task that gets 5
  // advances still shows 3 of 3.
  if (m_barPosition < m_barRange) ++m_barPosition;
  showBar(m_barVisible, m_barPosition, m_barRange);
}

void KvRecoveryWindow::ShowWaiting() {
  showTitle(m_app.String(kWaitingTitle));
  showText(m_app.String(kWaitingText));
  m_barVisible = false;
  // Position and range are kept, so a later ShowDownloading shows the bar where it was left.
  showBar(false, m_barPosition, m_barRange);
  showAnimation(true);
}

void KvRecoveryWindow::ShowDownloading() {
  showAnimation(false);
  m_barVisible = true;
  showBar(true, m_barPosition, m_barRange);
  showTitle(m_app.String(kDownloadingTitle));
  showText(m_app.String(kDownloadingText));
}

void KvRecoveryWindow::StopAnimation() {
  showAnimation(false);
  m_barVisible = true;
  showBar(true, m_barPosition, m_barRange);
}

void KvRecoveryWindow::SetText(const std::wstring& text) { showText(text); }

// Nothing in the window changes here; only the application's cancel flag is set.
void KvRecoveryWindow::OnCancel() { m_app.SetCancel(); }

}  // namespace pendrel
