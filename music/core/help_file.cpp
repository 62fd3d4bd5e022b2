/*
 * Finds the help file named under the HELP key of the program's config for the system language and
 * opens it through the shell. ShowHelp splits the path into folder and file name so the shell runs
 * in the file's folder. A ShellExecuteA result above 32 means the file was opened.
 */
#include "music/core/help_file.h"

#include "music/core/language_config.h"
#include "platform/win/ansi_text.h"
#include "platform/win/system.h"

namespace virelo {

std::string HelpFilePath(const std::string& programFolder, win::LANGID systemLanguage) {
  std::string name = ReadConfigForLanguage(ConfigIniPath(programFolder), kVireloConfigSection, "HELP", systemLanguage);
  // An empty name gives an empty path. Otherwise the name is appended directly to programFolder.
  return name.empty() ? std::string() : programFolder + name;
}

bool ShowHelp(win::HWND owner, const std::string& programFolder, win::LANGID systemLanguage) {
  std::string path = HelpFilePath(programFolder, systemLanguage);
  std::size_t cut = win::LastPathSeparator(path);
  // An empty path, a path with no separator, or one ending in a separator leaves no file name to
  // open.
  if (path.empty() || cut == std::string::npos || cut + 1 == path.size()) return false;
  std::string folder = path.substr(0, cut);
  std::string file = path.substr(cut + 1);
  win::HINSTANCE result =
      win::ShellExecuteA(owner, "open", file.c_str(), nullptr, folder.c_str(), win::SW_SHOWDEFAULT);
  return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace virelo
