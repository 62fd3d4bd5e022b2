/*
 * Builds one UsbDiskFacts for each SCSI disk in a sysfs tree whose device sits under a USB device
 * folder. The USB ids and strings come from that folder, and the SCSI vendor, model and revision
 * come from the scan. The mount table is read once and reused for each disk's drive-letter lookup.
 * Both roots come from HostUsbSources, so any tree the caller names is read in the same way.
 */
#include "components/usb/host_usb_disks.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/sysfs_scsi.h"

namespace usb {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, without its line end; sysfs
// attributes are small, a longer one is cut.
std::string attribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in) return line;
  std::getline(in, line);
  // getline has already dropped the '\n', so the loop below only has a '\r' left over from a CR LF
  // ending to remove.
  if (line.size() > 256) line.resize(256);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// Parses the whole text as hexadecimal; empty text, a range error, any leftover character or a
// value above 0xFFFF gives 0. For example, "4e58" gives 0x4E58, while "zz" gives 0 because strtoul
// stops at once and *end is 'z'.
std::uint16_t hexId(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  return errno || *end || v > 0xFFFF ? 0 : static_cast<std::uint16_t>(v);
}

// A lone "/" is kept so the root folder still compares equal; "/media/me/KL570/" becomes
// "/media/me/KL570".
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Gives 0 when neither pass finds the disk. The first pass matches drive-map entries whose device
// resolves to the same whole disk; the second matches the map's host folders against the mount
// points of the disk's partitions.
char letterOf(const std::string& sysfsRoot, const std::string& disk, const std::vector<host::MountEntry>& mounts,
              const std::vector<win::DriveMapping>& drives) {
  // The first letter of the disk's volumes, mounted or not.
  for (const win::DriveMapping& d : drives)
    if (!d.device.empty() && host::WholeDiskOf(sysfsRoot, d.device) == disk) return d.letter;
  for (const host::MountEntry& m : mounts) {
    const std::string prefix = "/dev/";
    // Sources that do not start with /dev/ name no block device and are skipped.
    if (m.source.rfind(prefix, 0) != 0) continue;
    if (host::WholeDiskOf(sysfsRoot, m.source.substr(prefix.size())) != disk) continue;
    for (const win::DriveMapping& d : drives)
      if (withoutTrailingSlash(d.hostFolder) == withoutTrailingSlash(m.mountPoint)) return d.letter;
  }
  return 0;
}

}  // namespace

std::vector<UsbDiskFacts> HostUsbDisks(const HostUsbSources& sources, const std::vector<win::DriveMapping>& drives) {
  std::vector<UsbDiskFacts> out;
  std::vector<host::MountEntry> mounts = host::ReadMountInfo(sources.mountInfo);
  for (const host::SysfsScsiDevice& d : host::ScanSysfsScsi(sources.sysfsRoot)) {
    // SCSI peripheral type 0 is a direct-access disk, so a CD-ROM (type 5) or a device without a
    // block name gives no record.
    if (d.type != 0 || d.blockName.empty()) continue;
    // The SCSI address as host:channel:target:lun, for example "6:0:0:0", which is how the USB
    // folder is looked up.
    std::string hctl = std::to_string(d.host) + ":" + std::to_string(d.channel) + ":" + std::to_string(d.target) +
                       ":" + std::to_string(d.lun);
    fs::path usbDevice = host::UsbDeviceFolderOf(sources.sysfsRoot, hctl);
    // A disk that is not under a USB device, such as one on an ATA controller, is skipped.
    if (usbDevice.empty()) continue;
    UsbDiskFacts f;
    f.letter = letterOf(sources.sysfsRoot, d.blockName, mounts, drives);
    f.vendorId = hexId(attribute(usbDevice / "idVendor"));
    f.productId = hexId(attribute(usbDevice / "idProduct"));
    // Every host disk gets this same fixed description; the USB product string goes to name
    // instead.
    f.description = "USB Mass Storage Device";
    f.manufacturer = attribute(usbDevice / "manufacturer");
    f.name = attribute(usbDevice / "product");
    f.scsiVendor = d.vendor;
    f.scsiProduct = d.model;
    f.scsiRevision = d.rev;
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace usb
