/*
 * Builds the music manager's command line from the process arguments and hands it to a copy
 * already running when one is found by window title. Otherwise it shows the new frame in the mode
 * and placement stored from the last run. The frame is created first so that its own window can be
 * told apart from the running copy's.
 */
#include "music/ui/virelo_startup.h"

#include <sys/stat.h>

#include "music/core/settings_store.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/window_directory.h"

namespace virelo {

std::string CommandLineOf(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    struct stat st {};
    // A host path to an existing regular file becomes a Windows path; any other argument is only
    // re-encoded from UTF-8 to ANSI.
    if (!argument.empty() && argument[0] == '/' && ::stat(argument.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      std::string windows = win::WindowsPathOf(argument);
      // An empty conversion falls back to the plain re-encoding.
      if (!windows.empty()) argument = windows;
      else argument = win::Utf8ToAnsi(argument);
    } else {
      argument = win::Utf8ToAnsi(argument);
    }
    if (!line.empty()) line += ' ';
    // Only blanks cause quoting: the file `a b.mp3` is passed as `"a b.mp3"`.
    line += argument.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument;
  }
  return line;
}

bool HandToRunningInstance(const std::string& commandLine, win::HWND self) {
  win::HWND running = win::FindWindowA(nullptr, kLibraryWindowTitle);
  // Our own window is skipped, so a frame titled like the library window does not find itself.
  if (!running || running == self) running = win::FindWindowA(nullptr, kMiniPlayerTitle);
  if (!running || running == self) return false;
  win::SetForegroundWindow(running);
  if (win::IsIconic(running)) win::ShowWindow(running, win::SW_RESTORE);
  if (!commandLine.empty()) {
    // The length counts the terminating NUL, so the receiver gets a complete C string.
    win::COPYDATASTRUCT copy{kCommandLineCopyData, static_cast<win::DWORD>(commandLine.size() + 1),
                             const_cast<char*>(commandLine.c_str())};
    // SendMessage waits until the running copy has handled the message, which keeps the pointer to
    // the local `copy` valid.
    win::SendMessageA(running, win::WM_COPYDATA, reinterpret_cast<win::WPARAM>(self),
                      reinterpret_cast<win::LPARAM>(&copy));
  }
  return true;
}

std::unique_ptr<CMainFrame> StartVirelo(VireloApp& app, const std::string& commandLine) {
  auto frame = std::make_unique<CMainFrame>(app, commandLine);
  // The new frame's window is passed so that the search does not take it for the running copy.
  if (HandToRunningInstance(commandLine, frame->hwnd())) return nullptr;
  frame->ShowView(kLibraryWindowMode);
  frame->ShowView(kMiniPlayerMode);
  if (std::optional<XData> stored = ReadXData()) {
    app.autoPlayLyrics = stored->autoPlayLyrics;
    app.autoDownloadLyrics = stored->autoDownloadLyrics;
    if (stored->windowMode == kMiniPlayerMode) {
      frame->ShowView(kMiniPlayerMode);
      // A stored placement ends the start here; without one the code falls through to the 640 ×
      // 480 library window below.
      if (auto player = ReadPlacement(PlacementSlot::Player)) {
        frame->applyPlacement(*player);
        return frame;
      }
    } else {
      frame->ShowView(kLibraryWindowMode);
      if (auto list = ReadPlacement(PlacementSlot::List)) {
        frame->applyPlacement(*list);
        return frame;
      }
    }
  }
  // Reached with no stored data or no placement for the stored mode.
  frame->ShowView(kLibraryWindowMode);
  frame->resize(640, 480);
  frame->showNormal();
  return frame;
}

}  // namespace virelo
