// The updater's application object: it makes the long-lived objects in
// their order, chooses the language, checks the user's rights, reads the
// command line, keeps to one instance, writes the log, turns result codes
// into messages and runs the device loop that leads to the main dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "updater/app/rights_restart.h"

namespace pendrel {

class CKvBaseToCmdLineProcessor;
class CKvConfigInfo;
class CKvResource;
class CKvUpdater;
class CUpdateLog;
class KvFrontEnd;
class KvMainDialog;

class CUpdaterApp {
 public:
  // The arguments, without the program's name.
  CUpdaterApp(KvFrontEnd& frontEnd, std::vector<std::wstring> arguments);
  ~CUpdaterApp();
  CUpdaterApp(const CUpdaterApp&) = delete;
  CUpdaterApp& operator=(const CUpdaterApp&) = delete;

  // The whole start-up and everything after it; always false (the program
  // ends when it returns).
  bool InitInstance();

  // Shows (unless logOnly) and logs the message of a result code.
  void ReportError(std::int32_t code, win::HWND parent, bool logOnly = false);
  void ComposeMessage(std::int32_t code, std::wstring& text, std::wstring& detail, bool useAlternate);
  // 0 once the main window has been destroyed, else 1.
  int PumpMessages();
  void WaitForDriveChange(win::DWORD drivesBefore);
  void SetCancel() { m_cancel = 1; }
  void RunDeviceLoop();

  // For the windows.
  std::wstring String(std::uint32_t id);
  // One log entry, when logging. The first entry that cannot be written is
  // reported (-49) and ends the logging; the run then counts as failed.
  void WriteLog(const std::wstring& text);
  bool Logging() const { return m_log != nullptr; }
  CKvUpdater& Updater() { return *m_updater; }
  CKvConfigInfo& Config() { return *m_config; }
  CKvResource& Resource() { return *m_resource; }
  // Null before the command line has been read.
  CKvBaseToCmdLineProcessor* CmdLine() { return m_cmdline; }
  KvFrontEnd& FrontEnd() { return m_frontEnd; }
  bool Cancelled() const { return m_cancel != 0; }
  // The final status of the last update (48 failed, 49 done); 0 when no
  // update ran. The program's exit status follows it.
  std::int32_t GetFinalTask() const { return m_finalTask; }
  // The result that ended the program early (reported already), or 0.
  std::int32_t GetEndCode() const { return m_endCode; }
  // For the program's exit status: 0 after a successful update, after the
  // help, or when the dialog was closed without a failure; 2 for a switch
  // it does not know; else 1 (also when the log could not be written).
  int ExitStatus() const;

  // Where the rights an update needs are missing, the program offers to
  // start itself again through pkexec (rights_restart.h); these are this
  // computer's and posix_spawn unless set.
  void SetRightsRestart(const RightsRestartPlace& place, ProcessStarter& starter);

 private:
  bool endWith(std::int32_t code);
  bool restartWithRights(const std::wstring& text, const std::wstring& hint);
  std::int32_t recoveryDownload(class KvRecoveryWindow& window);
  std::wstring usageText();

  KvFrontEnd& m_frontEnd;
  std::vector<std::wstring> m_arguments;
  CKvConfigInfo* m_config = nullptr;
  CKvUpdater* m_updater = nullptr;
  CKvResource* m_resource = nullptr;
  CKvBaseToCmdLineProcessor* m_cmdline = nullptr;
  CUpdateLog* m_log = nullptr;
  win::LANGID m_langid = 0x0009;
  std::atomic<std::int32_t> m_cancel{0};
  win::HANDLE m_instanceMutex = nullptr;
  std::unique_ptr<KvMainDialog> m_mainDialog;
  std::int32_t m_finalTask = 0;
  std::int32_t m_endCode = 0;
  std::int32_t m_lastFailure = 0;  // the last code reported as a failure
  bool m_helpShown = false;
  bool m_logFailed = false;
  std::optional<RightsRestartPlace> m_restartPlace;
  ProcessStarter* m_starter = nullptr;
  bool m_restarted = false;  // handed over to the program started with the rights
};

}  // namespace pendrel
