// A simulated machine for Pellion's tests: a system of the given Windows
// version with its base device tree and services, the debugger output
// collected, and snapshots of its registry and files to compare.
#pragma once

#include <map>
#include <string>

#include "platform/testing/temp_machine.h"

namespace pellion_test {

class PellionMachine {
 public:
  explicit PellionMachine(const char* os = "xp");
  ~PellionMachine();

  const kltest::TempMachine& machine() const { return machine_; }
  // The debugger output since the last call, and forgets it.
  std::string takeDebugOutput();

 private:
  kltest::TempMachine machine_;
  std::string debug_;
};

// Every registry key and value ("HKLM\path" and "HKLM\path => name=type:hex"),
// every file and folder of drive C: ("C:\path" => its bytes).
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const kltest::TempMachine& machine);
// What one has and the other has not, or has otherwise, one line each.
std::string Difference(const Snapshot& before, const Snapshot& after);

sim::MachineSpec SpecFor(const char* os);

}  // namespace pellion_test
