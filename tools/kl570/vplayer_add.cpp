// kl570 vplayer add [--kind disk|flash] [--size 64M] [--mode msc|recovery] [--letter E]
//                   [--firmware 1.0.0] [USB options (usb_options.h)]
#include <cstdio>
#include <cstdlib>

#include "platform/devices/player/player_setup.h"
#include "platform/win/machine.h"
#include "platform/win/volume_usage.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/size_text.h"
#include "tools/kl570/usb_options.h"
#include "tools/kl570/vplayer_commands.h"

namespace kl570 {
namespace {

// The bytes the data drive's volume reports for a player of that size: the
// drive's bytes in whole clusters, as the free-space query counts them.
std::uint64_t dataDriveBytes(std::uint64_t size) {
  const std::uint64_t system = devices::kBootManagerDriveBytes + devices::kUsbMassStorageDriveBytes +
                               devices::kPlayerFirmwareDriveBytes + devices::kResourceDriveBytes;
  const std::uint64_t cluster = std::uint64_t{win::kSimulatedBytesPerSector} * win::kSimulatedSectorsPerCluster;
  return size > system ? (size - system) / cluster * cluster : 0;
}

// The music manager learns a new player as HARDDISK when its drive holds
// more than 512 MiB: a disk player gets 1 GiB unless told otherwise.
constexpr std::uint64_t kDefaultDiskPlayerBytes = 1ull << 30;
constexpr std::uint64_t kHarddiskBytes = 0x20000000;

}  // namespace

int VplayerAdd(const CommandLine& call) {
  if (call.words().size() != 2) return Usage("vplayer add takes only options");
  SelectMachineOf(call);
  devices::PlayerOptions options;
  std::string kind = call.value("kind").value_or("");
  if (!kind.empty() && kind != "disk" && kind != "flash") return Usage("--kind takes disk or flash");
  if (kind == "disk") options.size = kDefaultDiskPlayerBytes;
  if (auto size = call.value("size")) {
    auto bytes = ParseByteSize(*size);
    if (!bytes || *bytes > (1ull << 40)) return Usage("--size takes a size such as 64M, at most 1024G");
    options.size = *bytes;
  }
  if (kind == "disk" && dataDriveBytes(options.size) <= kHarddiskBytes)
    return Usage("a disk player's data drive must hold more than 512M (--size 519M or more)");
  if (kind == "flash" && dataDriveBytes(options.size) > kHarddiskBytes)
    return Usage("a flash player's data drive holds at most 512M");
  ScsiTexts scsi{options.vendor, options.product, options.revision};
  int rc = 0;
  if (!ReadUsbOptions(call, options.usb, scsi, &rc)) return rc;
  options.vendor = scsi.vendor;
  options.product = scsi.product;
  options.revision = scsi.revision;
  std::string mode = call.value("mode").value_or("msc");
  if (mode != "msc" && mode != "recovery") return Usage("--mode takes msc or recovery");
  options.mode = mode == "recovery" ? devices::PlayerMode::Recovery : devices::PlayerMode::MassStorage;
  if (auto letter = call.value("letter")) {
    std::string l = *letter;
    if (l.size() == 2 && l[1] == ':') l.pop_back();
    if (l.size() != 1) return Usage("--letter takes a drive letter such as E");
    options.letter = l[0];
  }
  if (auto firmware = call.value("firmware")) {
    auto v = devices::ParseVersion(*firmware);
    if (!v) return Usage("--firmware takes a version such as 1.0.0");
    options.firmware = *v;
  }
  std::string error;
  auto folder = devices::AddVirtualPlayer(options, &error);
  if (!folder) return Fail(error);
  devices::PlayerDescription d;
  devices::ReadPlayerDescription(*folder, d);
  std::printf("%s: %llu bytes, mode %s, drive %c:, firmware %s\n", folder->c_str(),
              static_cast<unsigned long long>(d.capacity), mode.c_str(), d.letter,
              devices::FormatVersion(options.firmware).c_str());
  return 0;
}

}  // namespace kl570
