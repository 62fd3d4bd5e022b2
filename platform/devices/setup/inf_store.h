// The system's INF store. On the NT family OEM INFs are kept in W\INF as
// oemN.inf (the lowest free N), each with oemN.pnf beside it naming the
// original file and its source; on Windows 9x in W\INF\OTHER under their
// original names. The store knows an INF by its original file name.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace devices {

struct StoredInf {
  std::string path;          // Windows path of the stored copy
  std::string originalName;  // file name it came under
  std::string source;        // where it came from (the media location)
};

std::string InfStoreFolder();
std::vector<StoredInf> ListOemInfs();

// Copies a Windows 4 style INF into the store under the copy style's rule
// (see SetupCopyOEMInfA); the stored copy's path in `destination`.
// ERROR_SUCCESS or the reason for refusing.
win::DWORD CopyOemInf(const std::string& sourcePath, const std::string& mediaLocation, win::DWORD copyStyle,
                      std::string& destination);

}  // namespace devices
