/*
 * Keeps a machine-wide directory of top-level windows and routes window calls to them. Each window
 * has a small entry file in the runtime folder's windows/ folder and a listening socket in the
 * abstract Unix namespace. RegisterTopLevelWindow binds the socket and then writes the entry;
 * FindWindowA and the query functions read entries. deliver hands a request straight to the
 * DirectoryWindow when this process owns the window; otherwise it connects, writes an encoded
 * request and waits for one 64-bit answer, which ServeWindowConnection produces on the owner's
 * event loop. HWNDs are numbers local to each process, index plus one into Directory::names, and
 * all shared state is guarded by Directory::mutex.
 */
#include "platform/win/window_directory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/win/last_error.h"
#include "platform/win/machine.h"
#include "platform/win/window_wire.h"

namespace win {
namespace {

// Default answer wait for SendMessageA, ShowWindow, SetForegroundWindow and IsIconic.
constexpr int kSendTimeoutMs = 20000;
// The limit for each chunk of an incoming request, and also how long PostMessageA waits for its
// acknowledgment.
constexpr int kRequestArrivalMs = 1000;
// A window that has not answered a broadcast in this time counts as hung.
constexpr int kHungWindowMs = 5000;

// One entry file as parsed. Fields missing from the file keep their defaults, so a missing pid
// reads as 0.
struct Entry {
  std::string name;  // "<pid>-<serial>": the entry file's and the socket's name
  DWORD pid = 0;
  std::string className;
  std::string title;
};

// What this process knows of windows: every HWND it has handed out names
// an entry; windows of its own also carry their socket and procedure.
struct LocalWindow {
  int listenFd = -1;
  DirectoryWindow* window = nullptr;
};

// names only grows, so an HWND keeps naming the same entry for the life of the process and is
// never reused. local holds only windows this process registered.
struct Directory {
  std::mutex mutex;
  std::vector<std::string> names;                   // HWND n is names[n - 1]
  std::map<std::string, LocalWindow> local;         // by entry name
  unsigned serial = 0;
};

Directory& directory() {
  // Allocated once and never deleted, so calls made during static destruction still find it.
  static Directory& d = *new Directory;
  return d;
}

std::string windowsFolder() { return CurrentMachine().runtimeFolder() + "/windows"; }

// Signal 0 only tests whether the process exists; EPERM means it exists under another user. Pid 0
// is treated as ended.
bool processAlive(DWORD pid) { return pid != 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The socket of an entry lives in the abstract namespace under a name made
// from the runtime folder, so that a deep machine folder cannot overflow
// the socket address and an ended process leaves no socket file behind.
sockaddr_un socketAddress(const std::string& entryName, socklen_t& length) {
  // Hashing the runtime folder gives each machine folder its own socket names. An example name is
  // kl570/<16 hex digits>/1234-1.
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : CurrentMachine().runtimeFolder()) hash = (hash ^ c) * 1099511628211ull;
  char name[96];
  int n = std::snprintf(name, sizeof name, "kl570/%016llx/%s", static_cast<unsigned long long>(hash),
                        entryName.c_str());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  n = std::min<int>(n, static_cast<int>(sizeof address.sun_path) - 1);
  // The zero byte left at sun_path[0] puts the name in the abstract namespace. The length counts
  // that byte and the name, with no terminator.
  std::memcpy(address.sun_path + 1, name, static_cast<std::size_t>(n));
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return address;
}

// Lines without '=' and unknown keys are skipped. A file that cannot be opened gives nullopt.
std::optional<Entry> readEntry(const std::string& name) {
  std::ifstream in(windowsFolder() + "/" + name);
  if (!in) return std::nullopt;
  Entry e;
  e.name = name;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "pid") e.pid = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "class") e.className = value;
    else if (key == "title") e.title = value;
  }
  return e;
}

// Titles and class names are one line each; a line break in one would
// start a field of its own.
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// Writes "<name>.new" and renames it over the entry, so readers see either the old file or the
// complete new one. entryNames skips names with a dot, so the temporary file is never listed.
// Returns false if the file cannot be written or renamed.
bool writeEntry(const Entry& e) {
  std::error_code ec;
  std::filesystem::create_directories(windowsFolder(), ec);
  std::string path = windowsFolder() + "/" + e.name;
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return false;
    out << "pid=" << e.pid << "\nclass=" << oneLine(e.className) << "\ntitle=" << oneLine(e.title) << "\n";
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Sorted as strings, so "10-1" comes before "9-1". FindWindowA's first match follows this order.
std::vector<std::string> entryNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(windowsFolder(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.find('.') == std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A linear search that appends unknown names, so each name gets exactly one HWND in this process.
// The first name seen becomes HWND 1.
HWND handleOf(const std::string& name) {
  Directory& d = directory();
  std::lock_guard lock(d.mutex);
  auto it = std::find(d.names.begin(), d.names.end(), name);
  if (it == d.names.end()) it = d.names.insert(d.names.end(), name);
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(it - d.names.begin() + 1));
}

// 0 and any number past the table give nullopt.
std::optional<std::string> nameOf(HWND hWnd) {
  auto n = reinterpret_cast<std::uintptr_t>(hWnd);
  Directory& d = directory();
  std::lock_guard lock(d.mutex);
  if (n == 0 || n > d.names.size()) return std::nullopt;
  return d.names[n - 1];
}

DirectoryWindow* localWindow(const std::string& name) {
  Directory& d = directory();
  std::lock_guard lock(d.mutex);
  auto it = d.local.find(name);
  return it == d.local.end() ? nullptr : it->second.window;
}

// MSG_NOSIGNAL turns a vanished peer into an error rather than SIGPIPE. EINTR is retried, and a
// send of zero bytes counts as failure.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes, each within `timeoutMs` of the last.
bool readExactly(int fd, void* out, std::size_t size, int timeoutMs) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One request to the window of another process; its answer, or nothing
// when the window is gone or silent.
int connectTo(const std::string& name) {
  // SOCK_CLOEXEC keeps the descriptor out of child processes.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  socklen_t length = 0;
  sockaddr_un address = socketAddress(name, length);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives nullopt when the socket is unreachable, the write fails, or the 8-byte answer does not
// arrive in time. The descriptor is closed on every path after connecting.
std::optional<LRESULT> exchange(const std::string& name, const WindowRequest& request, int answerTimeoutMs) {
  int fd = connectTo(name);
  if (fd < 0) return std::nullopt;
  std::optional<LRESULT> answer;
  if (writeAll(fd, EncodeWindowRequest(request))) {
    std::int64_t value = 0;
    if (readExactly(fd, &value, sizeof value, answerTimeoutMs))
      answer = static_cast<LRESULT>(value);
  }
  ::close(fd);
  return answer;
}

// For WM_COPYDATA it rebuilds a COPYDATASTRUCT over request.data, valid only during windowProc. A
// post is queued and answered with 1, and a kind outside the switch gives 0.
LRESULT deliverLocally(DirectoryWindow& window, const WindowRequest& request) {
  switch (request.kind) {
    case WindowRequestKind::Send: {
      if (request.message != WM_COPYDATA) return window.windowProc(request.message, request.wParam, request.lParam);
      COPYDATASTRUCT copy{request.copyDataTag, static_cast<DWORD>(request.data.size()),
                          const_cast<char*>(request.data.data())};
      return window.windowProc(WM_COPYDATA, request.wParam, reinterpret_cast<LPARAM>(&copy));
    }
    case WindowRequestKind::Post:
      window.postMessage(request.message, request.wParam, request.lParam);
      return 1;
    case WindowRequestKind::Show: return window.showWindow(static_cast<INT>(request.wParam));
    case WindowRequestKind::Foreground: return window.setForegroundWindow();
    case WindowRequestKind::Iconic: return window.isIconic();
  }
  return 0;
}

// An unknown HWND sets error 1400 and gives nullopt. A window of this process is called on the
// caller's thread with no time limit; any other goes through exchange.
std::optional<LRESULT> deliver(HWND hWnd, const WindowRequest& request, int answerTimeoutMs = kSendTimeoutMs) {
  auto name = nameOf(hWnd);
  if (!name) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return std::nullopt;
  }
  if (DirectoryWindow* own = localWindow(*name)) {
    if (request.kind == WindowRequestKind::Post) {
      own->postMessage(request.message, request.wParam, request.lParam);
      return 1;
    }
    return deliverLocally(*own, request);
  }
  return exchange(*name, request, answerTimeoutMs);
}

}  // namespace

// The serial is taken under the mutex so names are unique within the process, and the pid prefix
// keeps them apart across processes. The window pointer is stored but not owned. On failure
// nullptr is returned and the serial stays used.
HWND RegisterTopLevelWindow(const std::string& className, const std::string& title, DirectoryWindow* window) {
  Directory& d = directory();
  Entry e;
  e.pid = static_cast<DWORD>(::getpid());
  {
    std::lock_guard lock(d.mutex);
    e.name = std::to_string(e.pid) + "-" + std::to_string(++d.serial);
  }
  e.className = className;
  e.title = title;
  // Non-blocking, so accept4 in ServeWindowConnection returns at once when no connection is
  // pending.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  socklen_t length = 0;
  sockaddr_un address = socketAddress(e.name, length);
  // The socket is bound before the entry is written, so a listed entry already has a socket to
  // connect to. bind fails if another socket holds the same name.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 || !writeEntry(e)) {
    ::close(fd);
    return nullptr;
  }
  {
    std::lock_guard lock(d.mutex);
    d.local[e.name] = LocalWindow{fd, window};
  }
  return handleOf(e.name);
}

// Only windows of this process are retitled. The entry is read back and rewritten whole, keeping
// its pid and class.
void SetRegisteredWindowTitle(HWND hWnd, const std::string& title) {
  auto name = nameOf(hWnd);
  if (!name || !localWindow(*name)) return;
  auto e = readEntry(*name);
  if (!e) return;
  e->title = title;
  writeEntry(*e);
}

// The HWND stays in names, so later sends to it fall through to exchange and fail to connect. Only
// windows of this process are removed.
void UnregisterTopLevelWindow(HWND hWnd) {
  auto name = nameOf(hWnd);
  if (!name) return;
  Directory& d = directory();
  int fd = -1;
  {
    std::lock_guard lock(d.mutex);
    auto it = d.local.find(*name);
    if (it == d.local.end()) return;
    fd = it->second.listenFd;
    d.local.erase(it);
  }
  std::error_code ec;
  std::filesystem::remove(windowsFolder() + "/" + *name, ec);
  if (fd >= 0) ::close(fd);
}

int WindowListenSocket(HWND hWnd) {
  auto name = nameOf(hWnd);
  if (!name) return -1;
  Directory& d = directory();
  std::lock_guard lock(d.mutex);
  auto it = d.local.find(*name);
  return it == d.local.end() ? -1 : it->second.listenFd;
}

// Handles exactly one connection per call. A request that is malformed or incomplete within
// kRequestArrivalMs is closed unanswered, which the sender sees as nullopt.
void ServeWindowConnection(HWND hWnd) {
  auto name = nameOf(hWnd);
  if (!name) return;
  int listenFd = WindowListenSocket(hWnd);
  DirectoryWindow* window = localWindow(*name);
  if (listenFd < 0 || !window) return;
  int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  WindowRequestHeader header{};
  std::optional<WindowRequest> request;
  if (readExactly(fd, &header, sizeof header, kRequestArrivalMs) && ValidWindowRequestHeader(header)) {
    // ValidWindowRequestHeader has already capped dataLength at kMaxWindowRequestData.
    std::string data(header.dataLength, '\0');
    if (header.dataLength == 0 || readExactly(fd, data.data(), data.size(), kRequestArrivalMs))
      request = DecodeWindowRequest(header, std::move(data));
  }
  if (!request) {
    ::close(fd);
    return;
  }
  // A posted message is acknowledged before it is handled, so the sender
  // goes on at once.
  LRESULT result = request->kind == WindowRequestKind::Post ? 1 : deliverLocally(*window, *request);
  std::int64_t answer = result;
  writeAll(fd, std::string(reinterpret_cast<const char*>(&answer), sizeof answer));
  ::close(fd);
  // The post reaches the window's queue only after the answer is written and the socket is closed.
  if (request->kind == WindowRequestKind::Post) window->postMessage(request->message, request->wParam, request->lParam);
}

// Unreadable entries are skipped. Entries whose process has ended are deleted, so a stale window
// is never returned.
HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  for (const std::string& name : entryNames()) {
    auto e = readEntry(name);
    if (!e) continue;
    if (!processAlive(e->pid)) {
      std::error_code ec;
      std::filesystem::remove(windowsFolder() + "/" + name, ec);
      continue;
    }
    if (lpClassName && e->className != lpClassName) continue;
    if (lpWindowName && e->title != lpWindowName) continue;
    return handleOf(name);
  }
  return nullptr;
}

// TRUE only when the entry file is still readable and its process is alive.
BOOL IsWindow(HWND hWnd) {
  auto name = nameOf(hWnd);
  if (!name) return FALSE;
  auto e = readEntry(*name);
  return e && processAlive(e->pid) ? TRUE : FALSE;
}

// Copies at most nMaxCount-1 bytes and always terminates. With title "Player" and nMaxCount 4, the
// buffer holds "Pla" and the result is 3.
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  lpString[0] = '\0';
  auto name = nameOf(hWnd);
  if (!name) return 0;
  auto e = readEntry(*name);
  if (!e) return 0;
  std::size_t n = std::min<std::size_t>(e->title.size(), static_cast<std::size_t>(nMaxCount - 1));
  std::memcpy(lpString, e->title.data(), n);
  lpString[n] = '\0';
  return static_cast<int>(n);
}

// The entry's pid is both the return value and the value stored through lpdwProcessId; an unknown
// handle or unreadable entry gives 0 for both.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  auto name = nameOf(hWnd);
  auto e = name ? readEntry(*name) : std::nullopt;
  if (lpdwProcessId) *lpdwProcessId = e ? e->pid : 0;
  return e ? e->pid : 0;
}

int ConnectToWindow(HWND hWnd) {
  auto name = nameOf(hWnd);
  return name ? connectTo(*name) : -1;
}

// WM_COPYDATA bytes are copied into the request and lParam is zeroed, so no pointer crosses
// processes. A null struct, null data with a nonzero count, or more than kMaxWindowRequestData
// bytes gives 0 without sending.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WindowRequest request{WindowRequestKind::Send, Msg, wParam, lParam, 0, {}};
  if (Msg == WM_COPYDATA) {
    auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy || (copy->cbData > 0 && !copy->lpData) || copy->cbData > kMaxWindowRequestData) return 0;
    request.lParam = 0;
    request.copyDataTag = copy->dwData;
    request.data.assign(static_cast<const char*>(copy->lpData), copy->cbData);
  }
  return deliver(hWnd, request).value_or(0);
}

// Waits only kRequestArrivalMs for the receiver's acknowledgment.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_COPYDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return deliver(hWnd, WindowRequest{WindowRequestKind::Post, Msg, wParam, lParam, 0, {}}, kRequestArrivalMs) ? TRUE : FALSE;
}

// Windows are sent to one after another, each given up to kHungWindowMs, and windows of this
// process are called directly. A denial does not stop the loop: if three windows are live and the
// second denies, all three receive the message and the result is 0.
long BroadcastSystemMessageA(DWORD flags, LPDWORD lpInfo, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_COPYDATA || (flags & ~(BSF_QUERY | BSF_FORCEIFHUNG)) || !lpInfo || *lpInfo != BSM_APPLICATIONS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  bool denied = false;
  for (const std::string& name : entryNames()) {
    auto e = readEntry(name);
    if (!e || !processAlive(e->pid)) continue;
    // A hung window is passed over: it cannot hold the others up.
    auto answer = deliver(handleOf(name), WindowRequest{WindowRequestKind::Send, Msg, wParam, lParam, 0, {}},
                          kHungWindowMs);
    if ((flags & BSF_QUERY) && answer && *answer == BROADCAST_QUERY_DENY) denied = true;
  }
  return denied ? 0 : 1;
}

// An unreachable or silent window gives FALSE.
BOOL ShowWindow(HWND hWnd, INT nCmdShow) {
  WindowRequest request{WindowRequestKind::Show, 0, static_cast<WPARAM>(nCmdShow), 0, 0, {}};
  return static_cast<BOOL>(deliver(hWnd, request).value_or(0));
}

BOOL SetForegroundWindow(HWND hWnd) {
  return static_cast<BOOL>(deliver(hWnd, WindowRequest{WindowRequestKind::Foreground, 0, 0, 0, 0, {}}).value_or(0));
}

BOOL IsIconic(HWND hWnd) {
  return static_cast<BOOL>(deliver(hWnd, WindowRequest{WindowRequestKind::Iconic, 0, 0, 0, 0, {}}).value_or(0));
}

}  // namespace win
