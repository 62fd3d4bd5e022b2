/*
 * Reads the effective capability mask from /proc/self/status as hex and tests one bit; an
 * unreadable file or missing CapEff line gives false.
 */
#include "platform/host/capabilities.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace host {

bool HasCapability(int capability) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("CapEff:", 0) == 0) return (std::strtoull(line.c_str() + 7, nullptr, 16) >> capability) & 1;
  return false;
}

}  // namespace host
