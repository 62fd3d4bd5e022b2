#include "updater/app/administrator_check.h"

#include <string>

#include "platform/win/files.h"
#include "platform/win/machine.h"
#include "platform/win/volumes.h"

namespace pendrel {
namespace {

bool canOpenARemovableVolume() {
  win::DWORD drives = win::GetLogicalDrives();
  for (char letter = 'B'; letter <= 'Z'; ++letter) {
    if (!(drives & (1u << (letter - 'A')))) continue;
    std::string root = std::string(1, letter) + ":\\";
    if (win::GetDriveTypeA(root.c_str()) != win::DRIVE_REMOVABLE) continue;
    std::string volume = std::string("\\\\.\\") + letter + ":";
    win::HANDLE h = win::CreateFileA(volume.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                                     win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, 0,
                                     nullptr);
    if (h != win::INVALID_HANDLE_VALUE) {
      win::CloseHandle(h);
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsUserAdministrator() {
  win::Machine& machine = win::CurrentMachine();
  if (machine.settings().administrator) return true;
  return !machine.simulated() && canOpenARemovableVolume();
}

}  // namespace pendrel
