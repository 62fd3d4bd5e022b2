// The system side of a simulated machine: its device tree, its services
// and the older players that can be put on it.
#pragma once

#include "tools/kl570/command_line.h"

namespace kl570 {

int ShowDevices(const CommandLine& call);      // machine devices [--json]
int ShowServices(const CommandLine& call);     // machine services [--json]
int AddLegacyPlayer(const CommandLine& call);  // machine add-legacy-player INDEX

}  // namespace kl570
