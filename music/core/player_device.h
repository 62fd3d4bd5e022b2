// The attached player as the music manager knows it: one, owned by the
// library tree. present is 1 while a player is attached and its drive letter
// exists; diskKind becomes the kind of the player's collection.
#pragma once

#include <cstdint>

namespace virelo {

enum PlayerDiskKind : std::uint32_t {
  kDiskKindNone = 0,
  kDiskKindHarddisk = 1,  // music under SYSTEM\MP3 with a list file
  kDiskKindFlash = 2,     // music loose in the root folder
};

// Above this many bytes a newly learnt player is a HARDDISK player.
inline constexpr std::uint64_t kHarddiskThresholdBytes = 0x20000000;  // 512 MiB

struct PlayerDevice {
  std::uint32_t present = 0;
  std::uint32_t diskKind = kDiskKindNone;
  char root[12] = {};   // "X:\"
  char name[260] = {};  // display name
  std::uint32_t vendorId = 0;
  std::uint32_t productId = 0;
};
static_assert(sizeof(PlayerDevice) == 288);

// The drive letter of root in upper case, 0 when root holds none.
char playerDriveLetter(const PlayerDevice& player);

}  // namespace virelo
