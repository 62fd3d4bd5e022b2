/*
 * Turns the sysfs list of SCSI devices into attached targets for the machine. scan walks the
 * devices that have a block node, numbers their SCSI hosts as ports in first-seen order, builds
 * the 28-character identifier, picks a drive letter from the drive map, and asks a caller-given
 * factory for the device object. The HostScsiTargets overload that takes sources builds a fresh
 * SgIoTarget per node. The one without arguments keeps one per node in a process-wide map under a
 * mutex and only refreshes its mounts. HostVolumeTarget maps a letter to its block device, finds
 * that volume, and returns the target whose node is the volume's disk, with the volume's extent.
 */
#include "platform/host/host_scsi_targets.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/host/host_volumes.h"
#include "platform/host/sysfs_scsi.h"

namespace host {
namespace {

// Cuts or pads with blanks to exactly `width` characters, so "ACME" at 8 becomes "ACME    " and
// the three fields of the identifier always sit at fixed offsets.
std::string padded(std::string text, std::size_t width) {
  text = text.substr(0, width);
  text.resize(width, ' ');
  return text;
}

std::vector<devices::AttachedTarget> scan(const HostScsiSources& sources, const std::vector<win::DriveMapping>& drives,
                                          const std::function<std::shared_ptr<SgIoTarget>(
                                              const std::string&, std::vector<MountEntry>)>& targetFor) {
  std::vector<SysfsScsiDevice> found = ScanSysfsScsi(sources.sysfsRoot);
  std::vector<MountEntry> mounts = ReadMountInfo(sources.mountInfo);
  std::vector<devices::AttachedTarget> out;
  std::map<unsigned, std::uint8_t> ports;
  for (const SysfsScsiDevice& d : found) {
    if (d.blockName.empty()) continue;
    if (!ports.count(d.host)) {
      // Ports are 8-bit: once 256 hosts have numbers, the first device of a 257th host ends the
      // scan, and no device after it in the list is returned.
      if (ports.size() >= 256) break;
      // Since C++17 the right side is evaluated before operator[] inserts the key, so the first
      // host gets port 0, the second 1, and so on.
      ports[d.host] = static_cast<std::uint8_t>(ports.size());
    }
    devices::AttachedTarget t;
    t.port = ports[d.host];
    // Channel, target, LUN and type are truncated to their low 8 bits.
    t.path = static_cast<std::uint8_t>(d.channel);
    t.target = static_cast<std::uint8_t>(d.target);
    t.lun = static_cast<std::uint8_t>(d.lun);
    t.deviceType = static_cast<std::uint8_t>(d.type);
    // 8 + 16 + 4 = 28 characters, the layout of vendor, product and revision in standard INQUIRY
    // data.
    t.identifier = padded(d.vendor, 8) + padded(d.model, 16) + padded(d.rev, 4);
    t.portDriver = d.driver;
    std::vector<MountEntry> points;
    const std::string prefix = sources.devFolder + "/";
    // Three ways to find a letter are tried in turn, and the `!t.driveLetter` test keeps the first
    // one found: a drive whose device resolves to this disk, then a drive whose folder is a mount
    // point of the disk or a partition, then a drive whose folder is the node itself.
    for (const win::DriveMapping& drive : drives)
      if (!drive.device.empty() && WholeDiskOf(sources.sysfsRoot, drive.device) == d.blockName && !t.driveLetter)
        t.driveLetter = drive.letter;
    for (const MountEntry& m : mounts) {
      // Only mounts whose source lies under the device folder count, and the rest of the source
      // must resolve through WholeDiskOf to this device's block name, so a mount of sdb1 is
      // collected for sdb.
      if (m.source.rfind(prefix, 0) != 0) continue;
      if (WholeDiskOf(sources.sysfsRoot, m.source.substr(prefix.size())) != d.blockName) continue;
      points.push_back(m);
      for (const win::DriveMapping& drive : drives)
        if (drive.hostFolder == m.mountPoint && !t.driveLetter) t.driveLetter = drive.letter;
    }
    // An audio CD has no file system to mount: a letter whose folder is
    // the drive's device node stands for the drive itself.
    for (const win::DriveMapping& drive : drives)
      if (drive.hostFolder == prefix + d.blockName && !t.driveLetter) t.driveLetter = drive.letter;
    // The mounts of the disk and its partitions go to the factory, which either builds a target or
    // updates a cached one.
    t.device = targetFor(prefix + d.blockName, std::move(points));
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

std::vector<devices::AttachedTarget> HostScsiTargets(const HostScsiSources& sources,
                                                     const std::vector<win::DriveMapping>& drives,
                                                     const HostDiskCalls& calls) {
  // Each call builds new SgIoTarget objects with the given calls and sysfs root; nothing is shared
  // between scans.
  return scan(sources, drives, [&](const std::string& node, std::vector<MountEntry> points) {
    return std::make_shared<SgIoTarget>(node, std::move(points), calls, sources.sysfsRoot);
  });
}

std::vector<devices::AttachedTarget> HostScsiTargets() {
  // Both are allocated once and never deleted, so they outlive every other static and stay usable
  // until the process ends.
  static std::mutex& m = *new std::mutex;
  static auto& targets = *new std::map<std::string, std::shared_ptr<SgIoTarget>>;
  // The drive map is read before the lock is taken, so the lock is not held while it is being
  // read.
  std::vector<win::DriveMapping> drives = win::CurrentMachine().drives();
  std::lock_guard lock(m);
  return scan(HostScsiSources{}, drives, [&](const std::string& node, std::vector<MountEntry> points) {
    // A node seen before keeps its SgIoTarget, so open channels, locks and the record of what it
    // unmounted survive a rescan; only its mount list is replaced.
    auto& t = targets[node];
    if (!t)
      t = std::make_shared<SgIoTarget>(node, std::move(points), RealHostDiskCalls());
    else
      t->setMounts(std::move(points));
    return t;
  });
}

std::optional<devices::AttachedTarget> HostVolumeTarget(char letter) {
  std::string device;
  // If several mappings share the letter, the last one's device is used; a letter with no device
  // gives nothing.
  for (const win::DriveMapping& d : win::CurrentMachine().drives())
    if (d.letter == letter) device = d.device;
  if (device.empty()) return std::nullopt;
  HostScsiSources sources;
  for (const HostVolume& v : ScanHostVolumes(sources)) {
    if (v.block != device) continue;
    // This goes through the cached scan, so the returned target shares its SgIoTarget with every
    // other caller of HostScsiTargets().
    for (devices::AttachedTarget& t : HostScsiTargets()) {
      auto* sg = dynamic_cast<SgIoTarget*>(t.device.get());
      if (!sg || sg->node() != sources.devFolder + "/" + v.disk) continue;
      // Replaces whatever letter the scan found, because the caller asked by this letter.
      t.driveLetter = letter;
      // A CD drive's volume is the drive itself.
      if (v.block != v.disk) t.volume = devices::AttachedTarget::VolumeExtent{v.firstByte, v.bytes};
      return t;
    }
  }
  return std::nullopt;
}

}  // namespace host
