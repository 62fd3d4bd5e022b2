// On this computer (not a simulated machine) the .mp3 association also
// puts a desktop entry for audio/mpeg into the user's applications folder
// ($XDG_DATA_HOME/applications), so that a file manager's "Open with"
// starts the music manager with "/open" and the file, and a copy already
// running takes the file.
#pragma once

#include <string>

namespace virelo {

inline constexpr char kMp3DesktopEntryName[] = "kl570-virelo.desktop";

// The entry's text for the program at a host path.
std::string Mp3DesktopEntryText(const std::string& hostProgram);
// Where the entry goes: $XDG_DATA_HOME (else ~/.local/share)/applications/.
std::string Mp3DesktopEntryPath();
bool InstallMp3DesktopEntry(const std::string& hostProgram);
// true when there is none afterwards.
bool RemoveMp3DesktopEntry();

}  // namespace virelo
