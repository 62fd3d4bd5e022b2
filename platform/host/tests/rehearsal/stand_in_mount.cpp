// The rehearsal's udisks2 stand-in mounts through this: the same mount and
// unmount of the stand-in kernel (KL570_HOST_KERNEL) that the kit's host
// backend uses without udisks2.
//
//   stand_in_mount mount BLOCK FOLDER     prints FOLDER once it is mounted
//   stand_in_mount unmount FOLDER
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/stand_in_kernel.h"

int main(int argc, char** argv) {
  auto calls = host::StandInKernelCalls();
  if (!calls) {
    std::fprintf(stderr, "KL570_HOST_KERNEL names no stand-in kernel\n");
    return 2;
  }
  std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "mount" && argc == 4) {
    std::error_code ec;
    std::filesystem::create_directories(argv[3], ec);
    if (calls->mount(std::string("/dev/") + argv[2], argv[3], "vfat", MS_NOSUID | MS_NODEV, "") != 0) {
      std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
      return 1;
    }
    std::printf("%s\n", argv[3]);
    return 0;
  }
  if (verb == "unmount" && argc == 3) {
    if (calls->unmount(argv[2]) != 0) {
      std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: stand_in_mount mount BLOCK FOLDER | unmount FOLDER\n");
  return 2;
}
