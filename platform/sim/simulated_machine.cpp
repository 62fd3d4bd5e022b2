/*
 * Serves settings, drives and programs from a machine.ini parsed by ReadMachineIni. Each accessor
 * takes mutex_ and calls refresh() first. refresh() reads the file again only when the folder
 * watch says machine.ini may have changed and its modification time or size differ. drives() then
 * adds the device volumes whose letters are free and sorts the result.
 */
#include "platform/sim/simulated_machine.h"

#include <sys/stat.h>

#include <algorithm>

namespace sim {

namespace {

// Turns "/m/sim//" into "/m/sim" so that paths joined with "/" keep single slashes, while "/"
// stays as it is.
std::string withoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// folder_ is declared before iniWatch_ and deviceVolumes_, so it is already set when they use it.
SimulatedMachine::SimulatedMachine(std::string folder)
    : folder_(withoutTrailingSlash(std::move(folder))), iniWatch_(folder_, {"machine.ini"}), deviceVolumes_(folder_) {
  refresh();
}

void SimulatedMachine::refresh() const {
  if (!iniWatch_.changed()) return;
  std::string file = folder_ + "/machine.ini";
  struct stat st {};
  // A machine.ini that cannot be stat-ed keeps the description last read.
  if (::stat(file.c_str(), &st) != 0) return;
  if (st.st_mtim.tv_sec == stamp_.tv_sec && st.st_mtim.tv_nsec == stamp_.tv_nsec && st.st_size == size_) return;
  stamp_ = st.st_mtim;
  size_ = st.st_size;
  MachineDescription base;
  description_ = ReadMachineIni(file, folder_, base);
}

win::MachineSettings SimulatedMachine::settings() const {
  std::lock_guard lock(mutex_);
  refresh();
  return description_.settings;
}

std::vector<win::DriveMapping> SimulatedMachine::drives() const {
  std::lock_guard lock(mutex_);
  refresh();
  std::vector<win::DriveMapping> drives = description_.drives;
  for (win::DriveMapping& v : deviceVolumes_.current()) {
    bool taken = false;
    // drives grows as volumes join, so of two devices with one letter only the first, in
    // folder-name order, is kept.
    for (const win::DriveMapping& d : drives) taken = taken || d.letter == v.letter;
    if (!taken) drives.push_back(std::move(v));
  }
  std::sort(drives.begin(), drives.end(),
            [](const win::DriveMapping& a, const win::DriveMapping& b) { return a.letter < b.letter; });
  return drives;
}

std::vector<win::ProgramEntry> SimulatedMachine::programs() const {
  std::lock_guard lock(mutex_);
  refresh();
  return description_.programs;
}

}  // namespace sim
