/*
 * Small queries about the current machine: its platform family, its Windows and system folders,
 * and names folded to upper case with the ANSI code page.
 */
#include "platform/devices/setup/system_paths.h"

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"

namespace devices {

bool NtFamily() { return win::CurrentMachine().settings().platformId == win::VER_PLATFORM_WIN32_NT; }

std::string WindowsFolder() {
  char buffer[win::MAX_PATH];
  win::UINT n = win::GetWindowsDirectoryA(buffer, sizeof buffer);
  // A result of 0, or a length that does not fit the buffer, gives an empty string rather than a
  // cut-off path.
  return std::string(buffer, n < sizeof buffer ? n : 0);
}

std::string SystemFolder() {
  char buffer[win::MAX_PATH];
  win::UINT n = win::GetSystemDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, n < sizeof buffer ? n : 0);
}

std::string FoldedName(const std::string& name) {
  std::string out = name;
  win::UINT cp = win::GetACP();
  for (char& c : out) c = win::AnsiToUpper(c, cp);
  return out;
}

}  // namespace devices
