// Top-level windows across the processes of one machine: each program's
// top-level window has an entry in the machine's runtime folder (windows/,
// one small file per window: process, class, title) and a local socket on
// which its program's event loop answers. FindWindowA reads the entries;
// SendMessageA carries a message there and waits for the answer, as Windows
// does across processes; a window of this process is called directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "platform/win/window_messages.h"

namespace win {

// A window's side of the directory: the program's window procedure and the
// few things another process may ask of a window.
class DirectoryWindow {
 public:
  virtual ~DirectoryWindow() = default;
  // A sent message, handled at once; WM_COPYDATA arrives with a
  // COPYDATASTRUCT valid only during the call.
  virtual LRESULT windowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // A posted message: handled later on the window's event loop.
  virtual void postMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual BOOL showWindow(INT showCmd) = 0;
  virtual BOOL setForegroundWindow() = 0;
  virtual BOOL isIconic() = 0;
};

// Adds a top-level window of this process to the directory and opens its
// socket; the program watches listenSocket() on its event loop and calls
// ServeWindowConnection when it is readable. nullptr when the runtime
// folder cannot be written.
HWND RegisterTopLevelWindow(const std::string& className, const std::string& title, DirectoryWindow* window);
void SetRegisteredWindowTitle(HWND hWnd, const std::string& title);
// Removes the entry and closes the socket.
void UnregisterTopLevelWindow(HWND hWnd);
// The listening socket of a window of this process, -1 for another.
int WindowListenSocket(HWND hWnd);
// Accepts one connection on the window's socket, reads its request, hands
// it to the window and writes the answer. A request that is malformed,
// too long or slower than a second to arrive is dropped.
void ServeWindowConnection(HWND hWnd);

// The first top-level window (of any process of this machine) whose class
// and title match; a null name matches every window. Entries of processes
// that have ended are removed on the way.
HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
BOOL IsWindow(HWND hWnd);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// A connection to the window's socket (of this process or another), for
// senders that write requests themselves; -1 when the window cannot be
// reached. The caller closes it.
int ConnectToWindow(HWND hWnd);

// WM_COPYDATA (its data copied to the receiver), WM_CLOSE, WM_COMMAND and
// WM_DEVICECHANGE (parameters as numbers). 0 when the window is gone or
// does not answer within 20 seconds.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The same without waiting for the handling; WM_COPYDATA cannot be posted.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Sends the message to every top-level window of the machine's programs in
// turn, as the system does with a device's removal, passing over a window
// that does not answer within 5 seconds (BSF_FORCEIFHUNG is always in
// effect). Only BSM_APPLICATIONS as the recipients, and the flags
// BSF_QUERY and BSF_FORCEIFHUNG. 1 when sent; 0
// with BSF_QUERY when a window answered BROADCAST_QUERY_DENY; -1 for a
// call it cannot make.
constexpr DWORD BSF_QUERY = 0x00000001;
constexpr DWORD BSF_FORCEIFHUNG = 0x00000020;
constexpr DWORD BSM_APPLICATIONS = 0x00000008;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
long BroadcastSystemMessageA(DWORD flags, LPDWORD lpInfo, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL ShowWindow(HWND hWnd, INT nCmdShow);
BOOL SetForegroundWindow(HWND hWnd);
BOOL IsIconic(HWND hWnd);

// The processes of the machine's programs that run now: each program
// started through the kit's application start is listed under its file
// name ("Virelo.exe").
constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  DWORD th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];
};
static_assert(sizeof(PROCESSENTRY32) == 296);

// Lists this process under exeFile until it ends.
void RegisterRunningProcess(const std::string& exeFile);
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
BOOL Process32First(HANDLE hSnapshot, PROCESSENTRY32* lppe);
BOOL Process32Next(HANDLE hSnapshot, PROCESSENTRY32* lppe);

}  // namespace win
