/*
 * Simulates the kernel side of a host's block devices from an INI description read once, and hands
 * the host code a set of system-call callbacks bound to one StandIn object. Opens check the node
 * file's access and that a device is configured. SG_IO headers become ScsiCommands for a virtual
 * target, which is created lazily per whole disk and cached under a mutex. BLKRRPART rewrites the
 * sysfs and /dev trees from the disk's MBR. Mount overlays a per-partition backing folder.
 * Successful WRITE(10)s and rereads leave ".new" marks that the next mount consumes by discarding
 * the overlay's upper layer.
 */
#include "platform/host/stand_in_kernel.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/devices/big_endian.h"
#include "platform/devices/cdrom/virtual_cd_drive.h"
#include "platform/devices/image_disk.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/host/capabilities.h"
#include "platform/host/sysfs_scsi.h"
#include "platform/host/udisks2_client.h"
#include "platform/win/ini_document.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using devices::ReadBigEndian;
using devices::ReadLittle32;
using devices::WriteBigEndian;

// Bytes per block that readSector asks for; it refuses any transfer shorter than this.
constexpr std::uint32_t kSectorSize = 512;

int fail(int error) {
  errno = error;
  return -1;
}

// Replaces the file's content with the text and a newline. With empty text it still creates the
// file, which is how nodes and ".new" marks are made.
void put(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text << "\n";
}

// errno by its name, for the refusals a description asks for; 0 for none.
int errnoNamed(const std::string& name) {
  static const std::map<std::string, int> kNames = {{"EBUSY", EBUSY}, {"EIO", EIO},       {"EINVAL", EINVAL},
                                                    {"EACCES", EACCES}, {"EPERM", EPERM}, {"EROFS", EROFS},
                                                    {"ENODEV", ENODEV}};
  auto it = kNames.find(name);
  // An unlisted name, such as "ENOENT", also gives 0, so it injects no fault.
  return it == kNames.end() ? 0 : it->second;
}

// A check condition with fixed-format sense data.
void checkCondition(sg_io_hdr_t* h, std::uint8_t key, std::uint8_t asc) {
  // Fixed-format sense data: response code 0x70, the key at byte 2, additional length 10 at byte 7
  // and the ASC at byte 12, with the rest left zero.
  std::uint8_t sense[18] = {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, 0};
  // 0x02 is the SCSI CHECK CONDITION status.
  h->status = 0x02;
  // Copies no more sense than the caller's buffer holds; with mx_sb_len 0 nothing is copied and
  // sb_len_wr is 0.
  std::size_t n = std::min<std::size_t>(sizeof sense, h->mx_sb_len);
  if (n) std::memcpy(h->sbp, sense, n);
  h->sb_len_wr = static_cast<unsigned char>(n);
  // The command was refused before any data moved, so the whole length is residual.
  h->resid = static_cast<int>(h->dxfer_len);
}

// The sense keys and ASCs that sgIo uses for its injected refusals, a write error and write
// protection.
constexpr std::uint8_t kSenseMediumError = 0x03, kSenseDataProtect = 0x07;
constexpr std::uint8_t kAscWriteError = 0x0C, kAscWriteProtected = 0x27;

// Returns one attribute line without its newline; if the file is missing, the result is empty.
std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// One simulated kernel. Every callback from calls() captures this pointer, so the object must
// outlive them.
class StandIn {
 public:
  explicit StandIn(const std::string& description) {
    std::ifstream in(description, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ini_.parse(text.str());
    sysfs_ = ini_.value("Kernel", "Sysfs").value_or("/sys");
    dev_ = ini_.value("Kernel", "Dev").value_or("/dev");
    partitions_ = ini_.value("Kernel", "Partitions").value_or("");
    // Only the exact value "capability" turns the vendor-opcode check on.
    rawIoNeedsCapability_ = ini_.value("Kernel", "RawIo").value_or("") == "capability";
    commandLog_ = ini_.value("Kernel", "CommandLog").value_or("");
    unmountError_ = errnoNamed(ini_.value("Faults", "Unmount").value_or(""));
    mountError_ = errnoNamed(ini_.value("Faults", "Mount").value_or(""));
    rereadError_ = errnoNamed(ini_.value("Faults", "RereadPartitions").value_or(""));
    // Set only when the key exists. The value is read as a decimal LBA, and text that is not a
    // number reads as LBA 0.
    if (auto lba = ini_.value("Faults", "WriteError")) writeError_ = std::strtoull(lba->c_str(), nullptr, 10);
  }

  // Each callback forwards to this object. close and udisks2 go straight to the real system, and
  // unmount reaches umount2 unless a fault is configured.
  HostDiskCalls calls() {
    HostDiskCalls c;
    c.open = [this](const std::string& node, int flags) { return open(node, flags); };
    c.close = [](int fd) { return ::close(fd); };
    c.sgIo = [this](int fd, sg_io_hdr_t* h) { return sgIo(fd, h); };
    c.rereadPartitions = [this](int fd) { return rereadPartitions(fd); };
    // The descriptor is turned back into its node name through /proc and then into the whole disk,
    // so a partition reports its disk's ReadOnly setting.
    c.readOnly = [this](int fd) { return readOnly(diskOf(fs::path(nodeOf(fd)).filename().string())) ? 1 : 0; };
    c.unmount = [this](const std::string& point) {
      return unmountError_ ? fail(unmountError_) : ::umount2(point.c_str(), 0);
    };
    // The file system type and data arguments are ignored, because mount always builds its own
    // overlay.
    c.mount = [this](const std::string& source, const std::string& target, const std::string&, unsigned long flags,
                     const std::string&) { return mount(source, target, flags); };
    c.udisks2 = [] { return udisks2::Available(); };
    return c;
  }

 private:
  // The disk a block device name belongs to ("sdb" for "sdb1").
  std::string diskOf(const std::string& block) { return WholeDiskOf(sysfs_, block); }

  // Only ReadOnly=1 counts; any other value, or none, means writable.
  bool readOnly(const std::string& disk) { return ini_.value("Device " + disk, "ReadOnly").value_or("") == "1"; }

  // Returns the cached device for a disk, or builds it on first use: Player takes precedence over
  // Image, and Image over CdDrive. A disk with none of these keys stores a null entry, and each
  // later lookup tries again.
  std::shared_ptr<devices::ScsiTarget> target(const std::string& disk) {
    std::lock_guard lock(mutex_);
    auto& t = targets_[disk];
    if (t) return t;
    std::string section = "Device " + disk;
    if (auto player = ini_.value(section, "Player")) {
      t = devices::VirtualPlayer::At(*player);
    } else if (auto image = ini_.value(section, "Image")) {
      t = std::make_shared<devices::ImageDisk>(*image, ini_.value(section, "Vendor").value_or("Generic"),
                                               ini_.value(section, "Product").value_or("Flash Disk"));
    } else if (auto cd = ini_.value(section, "CdDrive")) {
      t = devices::VirtualCdDrive::At(*cd);
    }
    return t;
  }

  // Resolves an open descriptor to its path through /proc/self/fd. On failure the path is empty.
  static std::string nodeOf(int fd) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
  }

  // Refuses in the kernel's order: a missing node fails stat with ENOENT, then the effective-ID
  // access check gives EACCES, then an unconfigured disk gives ENXIO, then opening a read-only
  // disk for writing gives EROFS. The real open keeps only the access mode, plus O_CLOEXEC.
  int open(const std::string& node, int flags) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0) return -1;
    // Any mode other than read-only needs both read and write permission.
    int mode = (flags & O_ACCMODE) == O_RDONLY ? R_OK : R_OK | W_OK;
    if (::faccessat(AT_FDCWD, node.c_str(), mode, AT_EACCESS) != 0) return -1;
    std::string disk = diskOf(fs::path(node).filename().string());
    if (!target(disk)) return fail(ENXIO);
    if ((flags & O_ACCMODE) != O_RDONLY && readOnly(disk)) return fail(EROFS);
    return ::open(node.c_str(), (flags & O_ACCMODE) | O_CLOEXEC);
  }

  // Handles one SG_IO request. It checks the kernel's refusals first, then the injected
  // conditions, then runs the command on the device and copies data, status and sense back into
  // the header.
  int sgIo(int fd, sg_io_hdr_t* h) {
    std::string block = fs::path(nodeOf(fd)).filename().string();
    std::string disk = diskOf(block);
    // A partition node resolves to a different whole-disk name, and SG_IO on it is ENOTTY.
    if (disk != block) return fail(ENOTTY);
    auto device = target(disk);
    if (!device) return fail(ENXIO);
    // Checked before the opcode is read, so an empty CDB is never touched.
    if (h->cmd_len == 0 || !h->cmdp) return fail(EINVAL);
    std::uint8_t opcode = h->cmdp[0];
    // Opcodes 0xC0 and up are the vendor range; the capability is required only when RawIo asks
    // for it.
    if (rawIoNeedsCapability_ && opcode >= 0xC0 && !HasCapability(kCapSysRawio)) return fail(EPERM);
    // WRITE(6), WRITE(10) and WRITE(12).
    bool writes = opcode == 0x0A || opcode == 0x2A || opcode == 0xAA;
    // The descriptor's own access mode decides, so a read-only descriptor cannot write even to a
    // writable disk.
    if (writes && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) return fail(EPERM);

    devices::ScsiCommand c;
    c.cdb.assign(h->cmdp, h->cmdp + h->cmd_len);
    c.timeoutMs = h->timeout;
    // Appends one line per command: the disk, then the opcode and the second CDB byte in hex, for
    // example "sdb 2a 00".
    if (!commandLog_.empty()) {
      char line[64];
      std::snprintf(line, sizeof line, "%s %02x %02x\n", disk.c_str(), c.cdb[0], c.cdb.size() > 1 ? c.cdb[1] : 0);
      std::ofstream(commandLog_, std::ios::app) << line;
    }
    // Cleared here because the early check-condition returns below do not touch host_status.
    h->host_status = 0;
    // A write-protected medium refuses the writes, the player's own (C1) too.
    if ((writes || opcode == 0xC1) && readOnly(disk)) {
      checkCondition(h, kSenseDataProtect, kAscWriteProtected);
      return 0;
    }
    // Applies only to a full 10-byte WRITE(10), with the LBA big-endian in bytes 2 to 5 and the
    // block count in bytes 7 and 8. Example: lba 100 and count 8 cover blocks 100 to 107, so
    // WriteError=105 fails the command and nothing reaches the device.
    if (opcode == 0x2A && writeError_ && c.cdb.size() >= 10) {
      std::uint64_t lba = ReadBigEndian(c.cdb.data() + 2, 4), count = ReadBigEndian(c.cdb.data() + 7, 2);
      if (*writeError_ >= lba && *writeError_ < lba + count) {
        checkCondition(h, kSenseMediumError, kAscWriteError);
        return 0;
      }
    }
    auto* buffer = static_cast<std::uint8_t*>(h->dxferp);
    // For any other direction the command carries no data buffer.
    if (h->dxfer_direction == SG_DXFER_TO_DEV) {
      c.direction = devices::DataDirection::Out;
      c.data.assign(buffer, buffer + h->dxfer_len);
    } else if (h->dxfer_direction == SG_DXFER_FROM_DEV) {
      c.direction = devices::DataDirection::In;
      // A zeroed buffer of the requested length for the device to fill.
      c.data.assign(h->dxfer_len, 0);
    }
    devices::ScsiOutcome o = device->execute(c);
    h->status = 0;
    h->host_status = 0;
    h->sb_len_wr = 0;
    // Until the outcome is known, the whole transfer counts as residual.
    h->resid = static_cast<int>(h->dxfer_len);
    if (o.deviceGone) {
      // A vanished device reports a host error, with no status, no sense and no data.
      h->host_status = 0x01;  // DID_NO_CONNECT
      return 0;
    }
    // The device may claim more than was asked for, so the copy and resid are capped at dxfer_len.
    // Example: dxfer_len 512 and 36 transferred give resid 476.
    std::size_t moved = std::min<std::size_t>(o.transferred, h->dxfer_len);
    if (c.direction == devices::DataDirection::In && moved) std::memcpy(buffer, c.data.data(), moved);
    h->resid = static_cast<int>(h->dxfer_len - moved);
    h->status = o.status;
    std::size_t sense = std::min<std::size_t>(o.sense.size(), h->mx_sb_len);
    if (sense) std::memcpy(h->sbp, o.sense.data(), sense);
    h->sb_len_wr = static_cast<unsigned char>(sense);
    // Only a WRITE(10) that the device completed can mark partitions as rewritten; the injected
    // refusals returned earlier.
    if (opcode == 0x2A && o.status == 0 && c.cdb.size() >= 10)
      markWritten(disk, ReadBigEndian(c.cdb.data() + 2, 4), ReadBigEndian(c.cdb.data() + 7, 2));
    return 0;
  }

  // The real folder behind the class/block link, where the partition subfolders live. On error the
  // path is empty.
  fs::path diskFolder(const std::string& disk) {
    std::error_code ec;
    return fs::canonical(fs::path(sysfs_) / "class/block" / disk, ec);
  }

  // A partition as sysfs lists it, with its start and length in sectors.
  struct Entry {
    int number;
    std::uint64_t start, sectors;
  };

  // Lists the subfolders that hold a "partition" file, in directory order. A missing disk folder
  // gives an empty list.
  std::vector<Entry> partitionsInSysfs(const std::string& disk) {
    std::vector<Entry> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(diskFolder(disk), ec)) {
      if (!fs::exists(e.path() / "partition")) continue;
      out.push_back({std::atoi(firstLine(e.path() / "partition").c_str()),
                     std::strtoull(firstLine(e.path() / "start").c_str(), nullptr, 10),
                     std::strtoull(firstLine(e.path() / "size").c_str(), nullptr, 10)});
    }
    return out;
  }

  // A write over a partition's first sector gives it a new file system:
  // what the old one held is gone at its next mount.
  void markWritten(const std::string& disk, std::uint64_t lba, std::uint64_t count) {
    // Without a Partitions folder there are no backing file systems to mark.
    if (partitions_.empty()) return;
    // Example: a partition starting at 2048 is marked by a write of lba 2048 with count 1, but not
    // by one starting at 2049.
    for (const Entry& p : partitionsInSysfs(disk))
      if (p.start >= lba && p.start < lba + count) put(fs::path(partitions_) / (disk + std::to_string(p.number) + ".new"), "");
  }

  // A partition counts as mounted when any mountinfo source equals its node under Dev, for example
  // "/dev/sdb1".
  bool mounted(const std::string& block) {
    for (const MountEntry& m : ReadMountInfo("/proc/self/mountinfo"))
      if (m.source == dev_ + "/" + block) return true;
    return false;
  }

  // Reads one block straight from the device rather than through sgIo, so no log line, fault or
  // access check applies. It fails unless a full 512 bytes come back.
  bool readSector(const std::string& disk, std::uint64_t lba, std::vector<std::uint8_t>& sector) {
    auto device = target(disk);
    if (!device) return false;
    devices::ScsiCommand c;
    // 0x28 is READ(10); byte 8 sets a transfer length of one block.
    c.cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    WriteBigEndian(c.cdb.data() + 2, 4, lba);
    c.direction = devices::DataDirection::In;
    c.data.assign(kSectorSize, 0);
    devices::ScsiOutcome o = device->execute(c);
    if (o.deviceGone || o.status != 0 || o.transferred < kSectorSize) return false;
    sector = std::move(c.data);
    return true;
  }

  // Rebuilds a disk's partitions from its MBR. It removes every old partition's sysfs folder,
  // class link and node, then writes the new ones. A partition whose number, start and size are
  // unchanged keeps its file system; any other is marked to be found empty at its next mount.
  int rereadPartitions(int fd) {
    if (!HasCapability(kCapSysAdmin)) return fail(EACCES);
    if (rereadError_) return fail(rereadError_);
    std::string disk = fs::path(nodeOf(fd)).filename().string();
    // BLKRRPART on a partition node gives EINVAL.
    if (diskOf(disk) != disk) return fail(EINVAL);
    std::vector<Entry> before = partitionsInSysfs(disk);
    for (const Entry& p : before)
      if (mounted(disk + std::to_string(p.number))) return fail(EBUSY);
    std::vector<std::uint8_t> mbr;
    // The MBR is read before the old entries are removed, so an unreadable disk leaves the tree as
    // it was.
    if (!readSector(disk, 0, mbr)) return fail(EIO);
    fs::path folder = diskFolder(disk);
    std::error_code ec;
    struct stat node {};
    ::stat((dev_ + "/" + disk).c_str(), &node);
    // Partitions number on from their disk's device number, as sd does.
    std::string diskDev = firstLine(folder / "dev");
    std::string major = diskDev.substr(0, diskDev.find(':'));
    // Example: dev "8:16" gives major "8" and minor 16, so slots 1 to 4 become 8:17 to 8:20.
    unsigned long minor = std::strtoul(diskDev.c_str() + std::min(diskDev.size(), major.size() + 1), nullptr, 10);
    for (const Entry& p : before) {
      std::string name = disk + std::to_string(p.number);
      fs::remove_all(folder / name, ec);
      fs::remove(fs::path(sysfs_) / "class/block" / name, ec);
      fs::remove(fs::path(dev_) / name, ec);
    }
    // Without the 0x55 0xAA signature the loop adds nothing, so the disk is left with no
    // partitions.
    bool valid = mbr[510] == 0x55 && mbr[511] == 0xAA;
    for (int i = 0; valid && i < 4; ++i) {
      // Four 16-byte primary entries start at offset 446: the type byte is at 4, the little-endian
      // start LBA at 8 and the sector count at 12.
      const std::uint8_t* e = mbr.data() + 446 + 16 * i;
      std::uint64_t start = ReadLittle32(e + 8), sectors = ReadLittle32(e + 12);
      // A zero type or zero size marks an empty slot. Its number is skipped, not reused, so sdb3
      // stays 8:19 even when slot 2 is empty.
      if (e[4] == 0 || sectors == 0) continue;
      std::string name = disk + std::to_string(i + 1);
      fs::create_directories(folder / name, ec);
      put(folder / name / "partition", std::to_string(i + 1));
      put(folder / name / "start", std::to_string(start));
      put(folder / name / "size", std::to_string(sectors));
      put(folder / name / "dev", major + ":" + std::to_string(minor + static_cast<unsigned long>(i) + 1));
      fs::create_directory_symlink(folder / name, fs::path(sysfs_) / "class/block" / name, ec);
      std::string nodePath = dev_ + "/" + name;
      // The node is an empty plain file that copies the disk node's owner, group and permission
      // bits, so the same users may open it.
      put(nodePath, "");
      ::chown(nodePath.c_str(), node.st_uid, node.st_gid);
      ::chmod(nodePath.c_str(), node.st_mode & 07777);
      bool same = false;
      // "Unchanged" means an old entry had the same number, start and size.
      for (const Entry& p : before) same = same || (p.number == i + 1 && p.start == start && p.sectors == sectors);
      if (!partitions_.empty()) {
        fs::path backing = fs::path(partitions_) / name;
        // The backing tmpfs is created and mounted only the first time a partition name appears,
        // sized as sectors times 512 bytes. It stays across later rereads.
        if (!fs::exists(backing)) {
          fs::create_directories(backing, ec);
          std::string size = "size=" + std::to_string(sectors * 512);
          ::mount("kl570-partition", backing.c_str(), "tmpfs", 0, size.c_str());
        }
        // Marks a new or moved partition so that its next mount drops the upper layer.
        if (!same) put(fs::path(partitions_) / (name + ".new"), "");
      }
    }
    return 0;
  }

  // Mounts a partition's backing folder as an overlay at target. Only a boot sector with the 0x55
  // 0xAA signature and "FAT" at offset 54 (FAT12/16) or 82 (FAT32) passes; anything else gives
  // EINVAL.
  int mount(const std::string& source, const std::string& target, unsigned long flags) {
    if (partitions_.empty()) return fail(ENODEV);
    if (mountError_) return fail(mountError_);
    std::string block = fs::path(source).filename().string();
    std::string disk = diskOf(block);
    // A whole-disk source, or a name matching no partition, reads sector 0.
    std::uint64_t start = 0;
    for (const Entry& p : partitionsInSysfs(disk))
      if (disk + std::to_string(p.number) == block) start = p.start;
    std::vector<std::uint8_t> boot;
    if (!readSector(disk, start, boot)) return fail(EIO);
    bool fat = boot[510] == 0x55 && boot[511] == 0xAA &&
               (std::memcmp(boot.data() + 54, "FAT", 3) == 0 || std::memcmp(boot.data() + 82, "FAT", 3) == 0);
    if (!fat) return fail(EINVAL);
    fs::path backing = fs::path(partitions_) / block;
    fs::path mark = fs::path(partitions_) / (block + ".new");
    std::error_code ec;
    // A mark discards the upper and work layers, so the overlay shows only the lower folder.
    // Removing the mark means this happens once per rewrite.
    if (fs::exists(mark, ec)) {
      fs::remove_all(backing / "upper", ec);
      fs::remove_all(backing / "work", ec);
      fs::remove(mark, ec);
    }
    for (const char* folder : {"lower", "upper", "work"}) fs::create_directories(backing / folder, ec);
    std::string layers = "lowerdir=" + (backing / "lower").string() + ",upperdir=" + (backing / "upper").string() +
                         ",workdir=" + (backing / "work").string();
    // The caller's flags pass through unchanged.
    return ::mount(source.c_str(), target.c_str(), "overlay", flags, layers.c_str());
  }

  win::IniDocument ini_;
  std::string sysfs_, dev_, partitions_, commandLog_;
  bool rawIoNeedsCapability_ = false;
  int unmountError_ = 0, mountError_ = 0, rereadError_ = 0;
  // Set only when [Faults] has a WriteError entry.
  std::optional<std::uint64_t> writeError_;
  std::mutex mutex_;
  // Devices by whole-disk name, filled lazily by target(); an entry may be null.
  std::map<std::string, std::shared_ptr<devices::ScsiTarget>> targets_;
};

}  // namespace

// Gives nothing unless the variable names a non-empty path. The first call builds a StandIn that
// is never freed, so its callbacks stay valid. Later calls reuse it even if the variable has
// changed.
std::optional<HostDiskCalls> StandInKernelCalls() {
  const char* description = std::getenv("KL570_HOST_KERNEL");
  if (!description || !*description) return std::nullopt;
  static StandIn& standIn = *new StandIn(description);
  return standIn.calls();
}

}  // namespace host
