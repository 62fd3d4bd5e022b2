/*
 * Lists the host's volumes from sysfs and the mount table. For each SCSI device that has a block
 * node and a type that holds volumes, it builds an identity. It then emits the whole CD drive, or
 * the disk's partitions sorted by start, or the whole unpartitioned disk when that disk is
 * removable or mounted. Each volume's mount points come from matching the mount table by device
 * number or by source path. Sizes and starts read from sysfs are in 512-byte sectors and are
 * converted to bytes.
 */
#include "platform/host/host_volumes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/sysfs_scsi.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Peripheral device types that hold volumes.
constexpr unsigned kDisk = 0, kCdRom = 5, kOpticalMemory = 7, kSimplifiedDisk = 14;

// Reads only the first line of a sysfs attribute, capped at 256 characters, with trailing newline,
// carriage return and blanks removed; a missing file gives an empty string.
std::string attribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (line.size() > 256) line.resize(256);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Decimal parse; empty or non-numeric text gives 0, which a caller cannot tell from a real zero.
std::uint64_t number(const fs::path& file) { return std::strtoull(attribute(file).c_str(), nullptr, 10); }

// Blanks and backslashes would make the identity ambiguous.
std::string token(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Trailing blanks are dropped first, then blanks, backslashes, '#' and control characters each
  // become '_', so "AB 12#3 " gives "AB_12_3"; '#' would clash with the partition-number separator
  // of the identity.
  for (char& c : text)
    if (c == ' ' || c == '\\' || c == '#' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return text;
}

std::string diskIdentity(const HostScsiSources& sources, const SysfsScsiDevice& d, const fs::path& scsiDevice) {
  char hctl[64];
  // The host:channel:target:lun name, such as "2:0:0:0", which is also the folder name under
  // class/scsi_device.
  std::snprintf(hctl, sizeof hctl, "%u:%u:%u:%u", d.host, d.channel, d.target, d.lun);
  // A USB-attached device is named by vendor and product ids, then its serial (or port folder) and
  // LUN, giving the form USB\VID_xxxx&PID_yyyy\serial&LUN_0.
  std::string usb = UsbDeviceFolderOf(sources.sysfsRoot, hctl);
  if (!usb.empty()) {
    fs::path u(usb);
    std::string serial = token(attribute(u / "serial"));
    // Without a serial number the USB port tells two of a kind apart.
    if (serial.empty()) serial = "PORT_" + token(u.filename().string());
    return "USB\\VID_" + attribute(u / "idVendor") + "&PID_" + attribute(u / "idProduct") + "\\" + serial + "&LUN_" +
           std::to_string(d.lun);
  }
  // Otherwise the device's wwid. Failing that, vendor, model and the SCSI address are used, and
  // that last identity changes if the device comes back at another address.
  std::string wwid = token(attribute(scsiDevice / "wwid"));
  if (!wwid.empty()) return "SCSI\\" + wwid;
  return "SCSI\\" + token(d.vendor) + "_" + token(d.model) + "\\" + hctl;
}

void addMounts(HostVolume& v, const fs::path& blockFolder, const std::vector<MountEntry>& mounts,
               const std::string& devFolder) {
  // The block device's major:minor. A mount matches either by this number or by a source equal to
  // the node path; either test is enough.
  std::string dev = attribute(blockFolder / "dev");
  for (const MountEntry& m : mounts)
    if ((!dev.empty() && m.device == dev) || m.source == devFolder + "/" + v.block) v.mountPoints.push_back(m.mountPoint);
}

}  // namespace

std::vector<HostVolume> ScanHostVolumes(const HostScsiSources& sources) {
  std::vector<HostVolume> out;
  std::vector<MountEntry> mounts = ReadMountInfo(sources.mountInfo);
  for (const SysfsScsiDevice& d : ScanSysfsScsi(sources.sysfsRoot)) {
    if (d.blockName.empty()) continue;
    if (d.type != kDisk && d.type != kCdRom && d.type != kOpticalMemory && d.type != kSimplifiedDisk) continue;
    char hctl[64];
    std::snprintf(hctl, sizeof hctl, "%u:%u:%u:%u", d.host, d.channel, d.target, d.lun);
    fs::path scsiDevice = fs::path(sources.sysfsRoot) / "class/scsi_device" / hctl / "device";
    std::error_code ec;
    // canonical resolves the sysfs symlinks; if it fails, the unresolved path is used as it is.
    fs::path diskFolder = fs::canonical(scsiDevice / "block" / d.blockName, ec);
    if (ec) diskFolder = scsiDevice / "block" / d.blockName;
    std::string identity = diskIdentity(sources, d, scsiDevice);
    bool removable = attribute(diskFolder / "removable") == "1";
    if (d.type == kCdRom) {
      // A CD drive is one volume covering the whole medium with partition number 0, listed even
      // when nothing is mounted.
      HostVolume v{d.blockName, d.blockName, identity + "#0", win::DRIVE_CDROM, 0, number(diskFolder / "size") * 512, {}};
      addMounts(v, diskFolder, mounts, sources.devFolder);
      out.push_back(std::move(v));
      continue;
    }
    std::vector<HostVolume> partitions;
    // Children that have a "partition" attribute are the disk's partitions; an unreadable folder
    // sets ec and the loop sees no entries.
    for (const auto& entry : fs::directory_iterator(diskFolder, ec)) {
      if (!fs::exists(entry.path() / "partition")) continue;
      std::uint64_t sectors = number(entry.path() / "size");
      // An extended partition's entry covers the logical ones: no volume.
      if (sectors <= 2) continue;
      HostVolume v;
      v.block = entry.path().filename().string();
      v.disk = d.blockName;
      // The identity appends the kernel's partition number, so the first partition ends in "#1".
      v.identity = identity + "#" + attribute(entry.path() / "partition");
      v.type = removable ? win::DRIVE_REMOVABLE : win::DRIVE_FIXED;
      v.firstByte = number(entry.path() / "start") * 512;
      v.bytes = sectors * 512;
      addMounts(v, entry.path(), mounts, sources.devFolder);
      partitions.push_back(std::move(v));
    }
    // Directory order is unspecified, so partitions are sorted by where they start on the disk.
    std::sort(partitions.begin(), partitions.end(), [&](const HostVolume& a, const HostVolume& b) {
      return a.firstByte < b.firstByte;
    });
    if (partitions.empty()) {
      // A disk without a partition table: a removable medium is one volume
      // (and so is a fixed disk someone mounted whole).
      HostVolume v{d.blockName, d.blockName, identity + "#0", removable ? win::DRIVE_REMOVABLE : win::DRIVE_FIXED,
                   0, number(diskFolder / "size") * 512, {}};
      addMounts(v, diskFolder, mounts, sources.devFolder);
      // A fixed disk without partitions that nothing has mounted yields no volume at all.
      if (removable || !v.mountPoints.empty()) out.push_back(std::move(v));
    }
    for (HostVolume& v : partitions) out.push_back(std::move(v));
  }
  return out;
}

}  // namespace host
