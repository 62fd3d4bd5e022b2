/*
 * Holds the process's current Machine behind one mutex. The machine is made at first use from
 * KL570_MACHINE, or replaced by SelectMachine, which keeps the old machine and bumps a generation
 * counter. These statics are allocated and never destroyed, so they stay usable while the process
 * exits.
 */
#include "platform/win/machine.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/host/host_machine.h"
#include "platform/sim/simulated_machine.h"

namespace win {
namespace {

std::mutex& selectionMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<Machine>& selected() {
  static std::unique_ptr<Machine>& machine = *new std::unique_ptr<Machine>;
  return machine;
}

// A machine that was replaced stays: a thread of the process may still be
// using it (a device's worker, the ASPI layer's completion thread).
std::vector<std::unique_ptr<Machine>>& replaced() {
  static std::vector<std::unique_ptr<Machine>>& machines = *new std::vector<std::unique_ptr<Machine>>;
  return machines;
}

// The simulated machine's folder as asked for; empty for the host.
std::string& requestedFolder() {
  static std::string& folder = *new std::string;
  return folder;
}

// Both callers reach this under the selection mutex. It records the folder that
// MachineSelectionProblem later checks.
std::unique_ptr<Machine> makeMachine(const std::string& simulatedFolder) {
  requestedFolder() = simulatedFolder;
  if (simulatedFolder.empty()) return std::make_unique<host::HostMachine>();
  return std::make_unique<sim::SimulatedMachine>(simulatedFolder);
}

std::atomic<unsigned>& generation() {
  // Starts at 1 and grows by one with each SelectMachine; the first choice made in CurrentMachine
  // does not count.
  static std::atomic<unsigned> g{1};
  return g;
}

std::string& identity() {
  static std::string& name = *new std::string;
  return name;
}

}  // namespace

Machine& CurrentMachine() {
  std::lock_guard lock(selectionMutex());
  auto& machine = selected();
  if (!machine) {
    const char* folder = std::getenv("KL570_MACHINE");
    machine = makeMachine(folder ? folder : "");
  }
  // The returned reference stays valid after SelectMachine, because replaced machines are kept.
  return *machine;
}

void SelectMachine(const std::string& simulatedFolder) {
  std::lock_guard lock(selectionMutex());
  if (selected()) replaced().push_back(std::move(selected()));
  selected() = makeMachine(simulatedFolder);
  ++generation();
}

std::string MachineSelectionProblem() {
  // Ensures the first choice has happened, so the requested folder is set.
  CurrentMachine();
  std::string folder;
  {
    std::lock_guard lock(selectionMutex());
    folder = requestedFolder();
  }
  if (folder.empty()) return {};
  std::error_code ec;
  // The error_code form makes an unreadable folder count as having no machine.ini instead of
  // throwing.
  if (std::filesystem::is_regular_file(std::filesystem::path(folder) / "machine.ini", ec)) return {};
  return folder + " is not a simulated machine (it holds no machine.ini); make one with `kl570 machine init " +
         folder + "`, or leave KL570_MACHINE unset to work on this computer";
}

unsigned MachineGeneration() { return generation(); }

void SetProgramIdentity(const std::string& programName) { identity() = programName; }
const std::string& ProgramIdentity() { return identity(); }

}  // namespace win
