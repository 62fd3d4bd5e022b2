// The main dialog's behaviour: the versions, the "Format Data Area" box,
// Start with the whole update sequence, the details, Close, and the
// progress sink that shows each task's text and bar and the overall bar.
// A front end gives it its look through the protected operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "updater/device/kv_progress.h"

namespace pendrel {

class CUpdaterApp;

// What the details dialog shows.
struct KvDeviceDetails {
  struct Row {
    std::wstring name;     // the component's display name
    std::wstring current;  // "001.000.000"
    std::wstring upgrade;
    std::wstring path;     // current folder, "\", the component's file name
  };
  std::wstring caption;
  std::vector<Row> rows;
  std::wstring chipRevision;  // lower-case hexadecimal
  bool showChip = true;
};

class KvMainDialog : public CKvProgress {
 public:
  // Download kinds of ChooseDownloadKind.
  enum DownloadKind : std::int32_t { kFormatAndDownload = 0, kDownloadOnly = 1, kNothing = 2 };

  explicit KvMainDialog(CUpdaterApp& app);

  void OnInitDialog();
  // The Start button: the update sequence.
  void OnStart();
  // The user has just ticked or cleared the box.
  void OnFormatCheck(bool checked);
  void OnShowDetails();
  // Close (button 1).
  void OnClose();
  // Cancel and Esc: refused while an update runs.
  void OnCancel();
  void RefreshVersions();
  std::int32_t ChooseDownloadKind(std::int32_t& kind);

  void SetTotal(std::int32_t steps) override;
  void BeginTask(std::int32_t task, std::int32_t steps) override;
  void Step(std::int32_t advance) override;
  void StepTotal() override;
  std::int32_t BeginDeviceOperation() override;
  void EndDeviceOperation() override;

  // Runs until the dialog ends.
  virtual void RunModal() = 0;
  // Shows it without a loop of its own (the program's loop pumps it).
  virtual void ShowModeless() = 0;

  bool IsActive() const { return m_active != 0; }
  bool IsEnded() const { return m_ended; }
  bool IsFormatChecked() const { return m_formatChecked; }
  // The last final status shown (48 or 49), 0 before any.
  std::int32_t GetFinalTask() const { return m_finalTask; }
  win::HWND Handle() const { return m_handle; }

 protected:
  virtual void showTitle(const std::wstring& title) = 0;
  virtual void showFormatBox(bool checked) = 0;
  virtual void showControlsEnabled(bool enabled) = 0;
  virtual void showStatusText(const std::wstring& text) = 0;
  virtual void showTaskBar(std::int32_t position, std::int32_t range) = 0;
  virtual void showOverallBar(std::int32_t position, std::int32_t range) = 0;
  virtual void showVersions(const std::wstring& current, const std::wstring& upgrade) = 0;
  virtual void showDetails(const KvDeviceDetails& details) = 0;
  // Ends a modal dialog, destroys a modeless one.
  virtual void endDialog() = 0;

  void setFormatChecked(bool checked);
  void markEnded() { m_ended = true; }

  CUpdaterApp& m_app;
  win::HWND m_handle = nullptr;

 private:
  void removeSettingsFile();
  void announceFormat();
  void showFinalStatus(std::int32_t task);

  bool m_formatChecked = false;
  bool m_ended = false;
  std::int32_t m_finalTask = 0;
  std::int32_t m_taskPosition = 0, m_taskRange = 0;
  std::int32_t m_overallPosition = 0, m_overallRange = 20;
};

}  // namespace pendrel
