// The music manager's start, in its fixed order: the frame, the check for
// a copy already running (which gets this command line and the front of
// the screen), both views, then the window mode and placement of the last
// run.
#pragma once

#include <memory>
#include <string>

#include "music/ui/c_main_frame.h"

namespace virelo {

// The process's command line as the music manager takes it: the arguments
// after the program's name joined by blanks, one with a blank in double
// quotes; an argument naming an existing file of this computer by its
// absolute path becomes that file's Windows path.
std::string CommandLineOf(int argc, char** argv);

// The running copy's main window ("Virelo List", else "Virelo Player"),
// brought to the front, restored when minimised, and sent a non-empty
// command line. true when there was one.
bool HandToRunningInstance(const std::string& commandLine, win::HWND self);

// The frame shown in its stored mode, or nullptr when another copy runs
// (this process then ends).
std::unique_ptr<CMainFrame> StartVirelo(VireloApp& app, const std::string& commandLine);

}  // namespace virelo
