// One CD drive as discovery found it: its name and SCSI address.
#pragma once

#include <cstdint>
#include <string>

namespace virelo {

struct CdDrive {
  std::string name;  // vendor and product from INQUIRY (24 bytes), maybe with "(%d)"
  std::uint8_t adapter = 0, target = 0, lun = 0;
};

}  // namespace virelo
