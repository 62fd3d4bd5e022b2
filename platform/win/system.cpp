/*
 * Answers system queries and actions from the current machine's settings and from the host.
 * Version records, language ids and screen metrics come from MachineSettings. OutputDebugStringA
 * appends to debug.log in the machine's runtime folder and passes the text to an optional sink.
 * ShellExecuteA records each call in memory and in shell.log, then either launches a registered
 * program on the host or checks that the file exists. sinkMutex guards both the sink and the
 * recorded calls, and GetTickCount and Sleep scale time by timeScale in opposite directions so
 * that the two agree.
 */
#include "platform/win/system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/sim/simulated_machine.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"

// The host environment, which launch copies into the child's environment.
extern char** environ;

namespace win {
namespace {

void appendToRuntimeFile(const char* name, const std::string& text) {
  std::string folder = CurrentMachine().runtimeFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Opened afresh for each record with O_APPEND; if the folder or file cannot be made, the record
  // is dropped.
  int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // One write per record keeps lines of several processes apart.
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::close(fd);
}

std::mutex& sinkMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}
std::function<void(const std::string&)>& debugSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
std::vector<ShellCall>& shellCalls() {
  static std::vector<ShellCall>& calls = *new std::vector<ShellCall>;
  return calls;
}

double timeScale() { return CurrentMachine().settings().timeScale; }

// Splits a command line into arguments at blanks outside double quotes.
std::vector<std::string> splitArguments(const std::string& line) {
  std::vector<std::string> args;
  std::string cur;
  // any marks an argument that had quotes, so "" yields an empty argument rather than nothing.
  // Example: a "b c" "" splits into a, b c and an empty string; quotes are removed and cannot
  // themselves be escaped.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any || !cur.empty()) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
    }
  }
  if (any || !cur.empty()) args.push_back(cur);
  return args;
}

bool launch(const std::string& binary, const std::string& parameters, const std::string& directory) {
  std::vector<std::string> args{binary};
  // argv[0] is the host binary, and each parameter is converted from the ANSI code page to UTF-8.
  for (std::string& a : splitArguments(parameters)) args.push_back(AnsiToUtf8(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string hostDir = directory.empty() ? std::string() : HostPathOf(directory);
  // The Windows directory is mapped to a host path; when none is given or mapping yields nothing,
  // the child keeps this process's directory.
  if (!hostDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, hostDir.c_str());
  // The started program runs on the same machine.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "KL570_MACHINE=", 14) != 0) env.emplace_back(*e);
  if (auto* s = dynamic_cast<sim::SimulatedMachine*>(&CurrentMachine())) env.push_back("KL570_MACHINE=" + s->folder());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // A detached thread reaps the child so it does not linger as a zombie. Success is reported once
  // the spawn succeeds, whatever the child does later.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// The version fields every flavour of the version record shares.
template <typename Record>
void fillVersion(Record& info) {
  const MachineSettings& s = CurrentMachine().settings();
  info.dwMajorVersion = s.osMajor;
  info.dwMinorVersion = s.osMinor;
  info.dwBuildNumber = s.osBuild;
  info.dwPlatformId = s.platformId;
  // The service-pack text is left empty.
  std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  fillVersion(*info);
  return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  fillVersion(*info);
  return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOEXW* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) {
    // A caller passing the shorter OSVERSIONINFOW size gets that record filled instead of an
    // error.
    if (info && info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOW))
      return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  fillVersion(*info);
  info->wServicePackMajor = info->wServicePackMinor = info->wSuiteMask = 0;
  info->wProductType = CurrentMachine().settings().platformId == VER_PLATFORM_WIN32_NT ? VER_NT_WORKSTATION : 0;
  info->wReserved = 0;
  return TRUE;
}

LANGID GetSystemDefaultLangID() { return CurrentMachine().settings().systemLangId; }
LANGID GetUserDefaultLangID() { return CurrentMachine().settings().userLangId; }

int GetSystemMetrics(int nIndex) {
  const MachineSettings& s = CurrentMachine().settings();
  if (nIndex == SM_CXSCREEN) return s.screenWidth;
  if (nIndex == SM_CYSCREEN) return s.screenHeight;
  // Any other index reports 0.
  return 0;
}

void OutputDebugStringA(LPCSTR text) {
  std::string t = text ? text : "";
  // The file write happens outside the lock. The sink is called under sinkMutex, so sink calls
  // never overlap, and SetDebugOutputSink waits for a running one. A sink must not call
  // OutputDebugStringA or SetDebugOutputSink, which would lock the mutex again.
  appendToRuntimeFile("debug.log", t);
  std::lock_guard lock(sinkMutex());
  if (debugSink()) debugSink()(t);
}

void SetDebugOutputSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(sinkMutex());
  debugSink() = std::move(sink);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd) {
  // Every call is recorded, failing ones included, before the file is looked up; a null operation
  // is recorded as open.
  ShellCall call{lpOperation ? lpOperation : "open", lpFile ? lpFile : "", lpParameters ? lpParameters : "",
                 lpDirectory ? lpDirectory : "", nShowCmd};
  {
    std::lock_guard lock(sinkMutex());
    shellCalls().push_back(call);
  }
  appendToRuntimeFile("shell.log", call.operation + "\t" + call.file + "\t" + call.parameters + "\t" +
                                       call.directory + "\t" + std::to_string(call.showCmd) + "\n");
  auto result = [](std::uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
  // A file name alone is looked for in the given folder.
  std::string file = call.file;
  // Example: file setup.exe with directory C:\tmp becomes C:\tmp\setup.exe, while a name with a
  // separator or a drive colon is kept as given.
  if (LastPathSeparator(file) == std::string::npos && file.find(':') == std::string::npos && !call.directory.empty())
    file = call.directory + (EndsWithPathSeparator(call.directory) ? "" : "\\") + file;
  std::string full = FullWindowsPath(file);
  for (const ProgramEntry& p : CurrentMachine().programs()) {
    // Registered programs match on the full Windows path, compared without case in the ANSI code
    // page.
    if (!AnsiEqualNoCase(p.windowsPath, full, GetACP())) continue;
    // A registered program with no host binary reports success without starting anything.
    if (p.hostBinary.empty()) return result(42);
    return launch(p.hostBinary, call.parameters, call.directory) ? result(42) : result(ERROR_FILE_NOT_FOUND);
  }
  std::string host = HostPathOf(full);
  struct stat st {};
  // For any other file, success needs only the file to exist on the host; nothing is run.
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return result(ERROR_FILE_NOT_FOUND);
  return result(42);
}

std::vector<ShellCall> RecordedShellCalls() {
  std::lock_guard lock(sinkMutex());
  return shellCalls();
}

DWORD GetTickCount() {
  // Measured from the first call, so the count starts near zero in each process.
  static const auto start = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Real milliseconds are divided by timeScale and wrapped to 32 bits: with scale 2, one real
  // second counts as 500.
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms / timeScale()) & 0xFFFFFFFFu);
}

void Sleep(DWORD dwMilliseconds) {
  // Scaled the opposite way: Sleep(100) with scale 2 waits 200 real milliseconds, during which
  // GetTickCount advances by 100.
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(dwMilliseconds * timeScale()));
}

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm {};
  ::localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0.
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  // Milliseconds come from the same instant as the other fields.
  st->wMilliseconds =
      static_cast<WORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
}

}  // namespace win
