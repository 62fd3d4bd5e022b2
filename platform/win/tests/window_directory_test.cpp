/*
 * Tests the directory of top-level windows shared between processes. It covers finding windows by
 * class and title, removing entries whose process has ended, delivering WM_COPYDATA sends and
 * WM_CLOSE posts to a forked process over the window's socket, dropping malformed requests,
 * broadcasting device messages, checking and encoding request headers, and the process snapshot. A
 * forked child runs serveProbe, which registers a ProbeWindow and then answers one connection at a
 * time. The parent finds the child's window by title through waitForWindow, sends to it, posts
 * WM_CLOSE and waits for the child to exit with status 0.
 */
#include "platform/win/window_directory.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "platform/win/files.h"
#include "platform/win/machine.h"
#include "platform/win/window_wire.h"

namespace {

using namespace win;

// sizeof counts the trailing NUL, so a matching request must carry the string's length plus one
// byte.
constexpr char kExpected[] = "/open \"C:\\Music\\a b.mp3\"";

// A window that answers WM_COPYDATA with 1 when it carries kExpected (NUL
// included) under dwData 731225, and notes a posted WM_CLOSE.
class ProbeWindow : public DirectoryWindow {
 public:
  // Answers 1 for an exact match and 2 for any other copy, so the sender can see both that its
  // data crossed over and whether it arrived intact; other messages get 0.
  LRESULT windowProc(UINT message, WPARAM, LPARAM lParam) override {
    if (message != WM_COPYDATA) return 0;
    auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    bool same = copy->dwData == 731225 && copy->cbData == sizeof kExpected &&
                std::memcmp(copy->lpData, kExpected, sizeof kExpected) == 0;
    return same ? 1 : 2;
  }
  // The "|=" keeps closed true once any WM_CLOSE has arrived, and serveProbe's loop checks it
  // after each connection.
  void postMessage(UINT message, WPARAM, LPARAM) override { closed |= message == WM_CLOSE; }
  BOOL showWindow(INT showCmd) override {
    // Only SW_SHOWMINIMIZED leaves the window iconic; any other command, such as SW_RESTORE,
    // clears the flag. It starts true so a test can see IsIconic go from true to false.
    iconic = showCmd == SW_SHOWMINIMIZED;
    return TRUE;
  }
  BOOL setForegroundWindow() override { return TRUE; }
  BOOL isIconic() override { return iconic ? TRUE : FALSE; }
  bool closed = false;
  bool iconic = true;
};

// Waits for a window of another process to appear; long enough for any
// machine, and it ends as soon as the window is there.
HWND waitForWindow(const char* title) {
  // 2000 tries 10 ms apart give up after about 20 seconds.
  for (int i = 0; i < 2000; ++i) {
    if (HWND w = FindWindowA(nullptr, title)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

// The child process's whole life: a window that serves requests until it
// is told to close.
[[noreturn]] void serveProbe() {
  ProbeWindow probe;
  HWND self = RegisterTopLevelWindow("Probe", "Probe Window", &probe);
  // Each failure exits with its own code, 3 for a failed registration and 4 for 20 seconds without
  // a connection, so the parent's status shows which step failed.
  if (!self) ::_exit(3);
  while (!probe.closed) {
    pollfd pfd{WindowListenSocket(self), POLLIN, 0};
    if (::poll(&pfd, 1, 20000) <= 0) ::_exit(4);
    // Serves one connection per pass, so a WM_CLOSE takes effect once the connection that carried
    // it has been handled.
    ServeWindowConnection(self);
  }
  UnregisterTopLevelWindow(self);
  ::_exit(0);
}

TEST(WindowDirectory, FindsWindowsByClassAndTitleAndForgetsThemWhenGone) {
  kltest::TempMachine machine;
  ProbeWindow probe;
  HWND w = RegisterTopLevelWindow("Frame", "Virelo", &probe);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWindowA("Frame", nullptr), w);
  EXPECT_EQ(FindWindowA(nullptr, "Virelo"), w);
  EXPECT_EQ(FindWindowA("Frame", "Virelo"), w);
  EXPECT_EQ(FindWindowA("Other", "Virelo"), nullptr);
  // Titles are matched whole: after the rename, the old title "Virelo" no longer finds the window.
  SetRegisteredWindowTitle(w, "Virelo List");
  EXPECT_EQ(FindWindowA(nullptr, "Virelo"), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Virelo List"), w);
  char title[8];
  // "Virelo List" has 11 characters but the buffer holds 8, so 7 characters and a NUL are copied
  // and 7 is returned.
  EXPECT_EQ(GetWindowTextA(w, title, sizeof title), 7);
  EXPECT_STREQ(title, "Virelo ");
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(::getpid()));
  UnregisterTopLevelWindow(w);
  EXPECT_EQ(FindWindowA(nullptr, "Virelo List"), nullptr);
  EXPECT_FALSE(IsWindow(w));
}

// A forked child that exits at once and is reaped leaves a pid that names no running process.
TEST(WindowDirectory, AnEntryOfAnEndedProcessIsRemoved) {
  kltest::TempMachine machine;
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  std::string folder = CurrentMachine().runtimeFolder() + "/windows";
  std::filesystem::create_directories(folder);
  std::string entry = folder + "/" + std::to_string(child) + "-1";
  // The entry is written by hand in the form the directory keeps, a file named "<pid>-1" holding
  // pid, class and title lines; the lookup must skip it and delete the file.
  std::ofstream(entry) << "pid=" << child << "\nclass=Virelo\ntitle=Virelo List\n";
  EXPECT_EQ(FindWindowA(nullptr, "Virelo List"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(WindowDirectory, SendsCopyDataToAnotherProcessAndWaitsForItsAnswer) {
  kltest::TempMachine machine;
  pid_t child = ::fork();
  // serveProbe never returns, so the child cannot run into the rest of the test.
  if (child == 0) serveProbe();
  HWND w = waitForWindow("Probe Window");
  ASSERT_NE(w, nullptr);

  COPYDATASTRUCT copy{731225, sizeof kExpected, const_cast<char*>(kExpected)};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 1);
  std::string other = "/open x";
  // This data has no trailing NUL and a different text, so the probe answers 2.
  COPYDATASTRUCT wrong{731225, static_cast<DWORD>(other.size()), other.data()};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&wrong)), 2);

  // Too much data is refused on this side; the window is not bothered.
  std::string huge(kMaxWindowRequestData + 1, 'x');
  // One byte over kMaxWindowRequestData makes the send return 0 without reaching the child, which
  // the next exchange then confirms.
  COPYDATASTRUCT tooLong{731225, static_cast<DWORD>(huge.size()), huge.data()};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tooLong)), 0);
  // Garbage on the window's socket is dropped, and the window answers on.
  EXPECT_TRUE(IsIconic(w));
  // ShowWindow and IsIconic are carried to the child's ProbeWindow, whose iconic flag starts true
  // and is cleared by SW_RESTORE.
  EXPECT_TRUE(ShowWindow(w, SW_RESTORE));
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 1);

  // Once the child handles this post its loop ends, it unregisters the window and exits with 0.
  EXPECT_TRUE(PostMessageA(w, WM_CLOSE, 0, 0));
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(FindWindowA(nullptr, "Probe Window"), nullptr);
  // Once the window is gone a send to its old handle returns 0.
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 0);
}

TEST(WindowDirectory, MalformedRequestsAreDropped) {
  kltest::TempMachine machine;
  pid_t child = ::fork();
  if (child == 0) serveProbe();
  HWND w = waitForWindow("Probe Window");
  ASSERT_NE(w, nullptr);
  // Requests that lie about their length, their kind or carry data where
  // none belongs.
  WindowRequestHeader lying{kWindowRequestMagic, 1, WM_COPYDATA, 100, 0, 0, 731225};
  WindowRequestHeader badKind{kWindowRequestMagic, 9, WM_CLOSE, 0, 0, 0, 0};
  WindowRequestHeader dataOnPost{kWindowRequestMagic, 2, WM_CLOSE, 4, 0, 0, 0};
  for (const WindowRequestHeader& header : {lying, badKind, dataOnPost}) {
    // Straight onto the socket, as a broken or hostile sender would.
    int fd = ConnectToWindow(w);
    ASSERT_GE(fd, 0);
    // The raw header followed by two bytes that no header here accounts for correctly.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += "ab";
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    // The window hangs up without an answer (a reset where bytes were left unread).
    char answer[8];
    pollfd pfd{fd, POLLIN, 0};
    // The hang-up makes the socket readable, so poll reports one ready descriptor, and recv then
    // gives 0 for a close or -1 for a reset.
    ASSERT_EQ(::poll(&pfd, 1, 20000), 1);
    EXPECT_LE(::recv(fd, answer, sizeof answer, 0), 0);
    ::close(fd);
  }
  // A sender that connects and says nothing is dropped after a while.
  int silent = ConnectToWindow(w);
  ASSERT_GE(silent, 0);
  // The well-formed requests still go through after garbage ones.
  COPYDATASTRUCT copy{731225, sizeof kExpected, const_cast<char*>(kExpected)};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 1);
  ::close(silent);
  PostMessageA(w, WM_CLOSE, 0, 0);
  ::waitpid(child, nullptr, 0);
}

// A window that notes the device messages it gets and answers them as told.
class DeviceWindow : public DirectoryWindow {
 public:
  // The answer given is returned for every WM_DEVICECHANGE, so a test can make one window agree
  // and another refuse.
  explicit DeviceWindow(LRESULT answer) : answer_(answer) {}
  LRESULT windowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message != WM_DEVICECHANGE) return 0;
    // Records each device event's wParam in arrival order, which the broadcast test counts.
    events.push_back(wParam);
    return answer_;
  }
  void postMessage(UINT, WPARAM, LPARAM) override {}
  BOOL showWindow(INT) override { return TRUE; }
  BOOL setForegroundWindow() override { return TRUE; }
  BOOL isIconic() override { return FALSE; }
  std::vector<WPARAM> events;

 private:
  LRESULT answer_;
};

TEST(WindowDirectory, ABroadcastReachesEveryWindowPassesOverAHungOneAndTellsARefusal) {
  kltest::TempMachine machine;
  // A window whose program never looks at its socket.
  pid_t hung = ::fork();
  if (hung == 0) {
    ProbeWindow probe;
    if (!RegisterTopLevelWindow("Probe", "Hung Window", &probe)) ::_exit(3);
    ::pause();
    ::_exit(0);
  }
  ASSERT_NE(waitForWindow("Hung Window"), nullptr);
  DeviceWindow willing(TRUE), refusing(BROADCAST_QUERY_DENY);
  HWND first = RegisterTopLevelWindow("A", "Willing", &willing);
  ASSERT_NE(first, nullptr);
  DWORD applications = BSM_APPLICATIONS;
  // BSF_FORCEIFHUNG lets the broadcast finish with 1 even though the hung window never answers;
  // the willing window receives the query exactly once.
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY | BSF_FORCEIFHUNG, &applications, WM_DEVICECHANGE,
                                    DBT_DEVICEQUERYREMOVE, 0),
            1);
  EXPECT_EQ(willing.events, std::vector<WPARAM>{DBT_DEVICEQUERYREMOVE});
  ::kill(hung, SIGKILL);
  ::waitpid(hung, nullptr, 0);

  HWND second = RegisterTopLevelWindow("B", "Refusing", &refusing);
  ASSERT_NE(second, nullptr);
  // The refusing window answers BROADCAST_QUERY_DENY, so a BSF_QUERY broadcast returns 0, while
  // the willing window still receives it and reaches 2 events.
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &applications, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, 0), 0);
  EXPECT_EQ(willing.events.size(), 2u);
  EXPECT_EQ(refusing.events, std::vector<WPARAM>{DBT_DEVICEQUERYREMOVE});
  // Without BSF_QUERY a refusal is only an answer.
  EXPECT_EQ(BroadcastSystemMessageA(0, &applications, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0), 1);
  EXPECT_EQ(refusing.events.back(), DBT_DEVICEREMOVECOMPLETE);
  // Calls it cannot make.
  DWORD everyone = 0;
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &everyone, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, 0), -1);
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, nullptr, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, 0), -1);
  EXPECT_EQ(BroadcastSystemMessageA(0, &applications, WM_COPYDATA, 0, 0), -1);
  EXPECT_EQ(willing.events.size(), 3u);

  UnregisterTopLevelWindow(first);
  UnregisterTopLevelWindow(second);
}

TEST(WindowWire, HeadersThatCannotBeRightAreRefused) {
  struct Case {
    WindowRequestHeader header;
    bool valid;
  } cases[] = {
      {{kWindowRequestMagic, 1, WM_COPYDATA, 10, 0, 0, 731225}, true},
      {{kWindowRequestMagic, 2, WM_CLOSE, 0, 0, 0, 0}, true},
      {{0x12345678, 1, WM_COPYDATA, 10, 0, 0, 0}, false},
      {{kWindowRequestMagic, 0, WM_CLOSE, 0, 0, 0, 0}, false},
      {{kWindowRequestMagic, 6, WM_CLOSE, 0, 0, 0, 0}, false},
      {{kWindowRequestMagic, 1, WM_COPYDATA, kMaxWindowRequestData + 1, 0, 0, 0}, false},
      {{kWindowRequestMagic, 2, WM_COPYDATA, 4, 0, 0, 0}, false},  // data cannot be posted
      {{kWindowRequestMagic, 1, WM_CLOSE, 4, 0, 0, 0}, false},     // data only with WM_COPYDATA
  };
  for (const Case& c : cases) EXPECT_EQ(ValidWindowRequestHeader(c.header), c.valid) << c.header.kind;
  // The data holds an embedded NUL to show it travels by length and not as a C string.
  WindowRequest sent{WindowRequestKind::Send, WM_COPYDATA, 7, 1234, 731225, std::string("ab\0c", 4)};
  std::string bytes = EncodeWindowRequest(sent);
  // The encoded form is the header followed by exactly the 4 data bytes, with no terminator added.
  ASSERT_EQ(bytes.size(), sizeof(WindowRequestHeader) + 4);
  WindowRequestHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  auto back = DecodeWindowRequest(header, bytes.substr(sizeof header));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->copyDataTag, 731225u);
  EXPECT_EQ(back->data, std::string("ab\0c", 4));
  // Whatever lParam the sender held, the decoded request carries 0.
  EXPECT_EQ(back->lParam, 0) << "a number from another process is never taken as a pointer";
  // "abc" is 3 bytes while the header declares 4, so decoding fails.
  EXPECT_FALSE(DecodeWindowRequest(header, "abc"));
}

TEST(ProcessSnapshot, ListsTheKitsRunningPrograms) {
  kltest::TempMachine machine;
  // Adds this process to the list under the given program name, which the snapshot must then show
  // with this process's pid.
  RegisterRunningProcess("Virelo.exe");
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  // With dwSize left at 0 the first call fails; the size must equal sizeof(PROCESSENTRY32) before
  // the walk.
  EXPECT_FALSE(Process32First(snapshot, &entry)) << "dwSize must be set";
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    found |= entry.th32ProcessID == static_cast<DWORD>(::getpid()) && std::string(entry.szExeFile) == "Virelo.exe";
  EXPECT_TRUE(found);
  EXPECT_TRUE(CloseHandle(snapshot));
}

}  // namespace
