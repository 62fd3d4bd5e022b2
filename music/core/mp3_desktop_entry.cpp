/*
 * Builds a desktop entry that opens audio/mpeg files with the program, and places it under the
 * user's XDG data folder. The text is written to a ".new" file and then renamed over the entry, so
 * the entry is replaced whole. Removal deletes the entry and reports whether it is gone.
 */
#include "music/core/mp3_desktop_entry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace virelo {
namespace {

// An argument of the Exec key: in double quotes, with the characters the
// desktop entry format reserves inside them escaped, then the backslashes
// of the string value escaped again.
std::string execArgument(const std::string& text) {
  // For a"b\c the quoting step gives "a\"b\\c", and doubling each backslash then gives
  // "a\\"b\\\\c".
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

std::string Mp3DesktopEntryText(const std::string& hostProgram) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Virelo\n"
         "GenericName=Music manager\n"
         "Comment=Plays MP3 files and keeps them with the KL570 player\n"
         "Exec=" + execArgument(hostProgram) + " /open %f\n"
         "MimeType=audio/mpeg;\n"
         "Icon=audio-x-generic\n"
         "Terminal=false\n"
         "Categories=AudioVideo;Audio;Player;\n";
}

std::string Mp3DesktopEntryPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  // An empty XDG_DATA_HOME falls back to HOME. With neither set, the path is empty: installing
  // fails and removing succeeds.
  if (data && *data) base = data;
  else if (const char* home = std::getenv("HOME")) base = std::string(home) + "/.local/share";
  else return {};
  return base + "/applications/" + kMp3DesktopEntryName;
}

bool InstallMp3DesktopEntry(const std::string& hostProgram) {
  std::string path = Mp3DesktopEntryPath();
  if (path.empty() || hostProgram.empty()) return false;
  std::error_code ec;
  // A failure to create the folder is ignored here; it shows up when the file cannot be written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << Mp3DesktopEntryText(hostProgram);
    // Leaving the block closes the stream before the rename.
    if (!out) return false;
  }
  // The rename replaces any earlier entry in one step.
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

bool RemoveMp3DesktopEntry() {
  std::string path = Mp3DesktopEntryPath();
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // Also true when there was never an entry.
  return !std::filesystem::exists(path, ec);
}

}  // namespace virelo
