/*
 * Simulates a removable player as a SCSI target and volume whose state lives in a folder: a
 * description file (device.ini) and one image file per logical drive. Each public call takes
 * mutex_ and rereads the description only when the file's stamp has changed. Every change goes
 * through modify, which rereads and rewrites under a cross-process file lock and flushes pending
 * version stamps first. Commands pass from execute to dispatch to one handler each, and
 * READ(10)/WRITE(10) use the data drive's image. Volume locks are flock files under the machine's
 * runtime folder, so other processes see them too.
 */
#include "platform/devices/player/virtual_player.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/devices/big_endian.h"
#include "platform/devices/device_maps.h"
#include "platform/devices/drive_image.h"
#include "platform/devices/scsi_sense.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

// Marks the system drive that a recovery download is written to; recoveryCapacity and
// acceptRecoveryImage both pick the drive by this tag.
constexpr std::uint8_t kUsbMassStorageTag = 0x01;

// An exclusive lock on a file, held while the object lives.
class FileLock {
 public:
  // Creates the lock file if needed; with wait false, flock fails at once when another descriptor
  // holds the lock, and fd_ becomes -1 so held() reports false.
  FileLock(const std::string& path, bool wait) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    // Closing the descriptor releases the flock.
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The volume stays locked exactly as long as this object owns its FileLock.
class PlayerVolumeLock : public VolumeLock {
 public:
  explicit PlayerVolumeLock(std::unique_ptr<FileLock> lock) : lock_(std::move(lock)) {}

 private:
  std::unique_ptr<FileLock> lock_;
};

// lockVolume and lockedByOther both build the path here, so they meet on the same file; for folder
// "/m/devices/player0" it is the runtime folder plus "/locks/player0.lock". Errors from creating
// the directory are ignored.
std::string volumeLockPath(const std::string& folder) {
  std::string runtime = win::CurrentMachine().runtimeFolder() + "/locks";
  std::error_code ec;
  std::filesystem::create_directories(runtime, ec);
  return runtime + "/" + std::filesystem::path(folder).filename().string() + ".lock";
}

// The first sector of the data drive's partition, from its master boot
// record; 0 for a medium without one.
std::uint64_t partitionStart(const std::string& image) {
  // Bytes 510 and 511 hold the boot signature 0x55 0xAA, and the first partition entry starts at
  // 446; a type byte (offset 4) of 0 means an empty entry. Its start sector is the little-endian
  // value at offset 8. A failed read also gives 0.
  std::uint8_t mbr[512];
  if (!ReadOpenImage(image, 0, mbr, sizeof mbr) || mbr[510] != 0x55 || mbr[511] != 0xAA || mbr[446 + 4] == 0) return 0;
  return ReadLittle32(mbr + 446 + 8);
}

// The same drives in the same files: what an open image may still serve.
bool sameDriveFiles(const std::vector<LogicalDrive>& a, const std::vector<LogicalDrive>& b) {
  // The four-iterator std::equal also requires equal lengths. Only file, size and number are
  // compared, so a change of versions, type or tag keeps open images.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LogicalDrive& x, const LogicalDrive& y) {
    return x.file == y.file && x.size == y.size && x.number == y.number;
  });
}

// Cuts or pads with spaces to exactly width, e.g. "1.0" at width 4 becomes "1.0 ".
std::string padded(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

char chooseLetter(char wanted) {
  std::vector<win::DriveMapping> drives = win::CurrentMachine().drives();
  auto used = [&](char l) {
    return std::any_of(drives.begin(), drives.end(), [&](const win::DriveMapping& m) { return m.letter == l; });
  };
  // A wanted letter of 0 means no preference and falls through to the search from D to Z; 0 is
  // returned when every letter is taken.
  if (wanted && !used(wanted)) return wanted;
  for (char l = 'D'; l <= 'Z'; ++l)
    if (!used(l)) return l;
  return 0;
}

}  // namespace

std::shared_ptr<VirtualPlayer> VirtualPlayer::At(const std::string& folder) {
  // Allocated and never destroyed, so it stays usable even while statics are being destroyed.
  static std::mutex& m = *new std::mutex;
  static std::map<std::string, std::shared_ptr<VirtualPlayer>> players;
  std::lock_guard lock(m);
  // Entries are never erased, so every call for a folder returns the same object for the life of
  // the process.
  auto& p = players[folder];
  if (!p) p = std::make_shared<VirtualPlayer>(folder);
  return p;
}

VirtualPlayer::VirtualPlayer(std::string folder) : folder_(std::move(folder)) {}

void VirtualPlayer::refresh() {
  struct stat st {};
  // A missing description means the player is gone: its open images are dropped and nothing is
  // served until the file returns.
  if (::stat((folder_ + "/device.ini").c_str(), &st) != 0) {
    if (loaded_) ForgetOpenImages(folder_);
    loaded_ = false;
    return;
  }
  // The stamp covers mtime to the nanosecond, size and inode, so a file replaced by rename is
  // reread even if its time and size match.
  if (loaded_ && st.st_mtim.tv_sec == stampSec_ && st.st_mtim.tv_nsec == stampNsec_ && st.st_size == stampSize_ &&
      static_cast<long long>(st.st_ino) == stampInode_)
    return;
  PlayerDescription d;
  // A description that fails to parse is treated like a missing one.
  if (!ReadPlayerDescription(folder_, d)) {
    ForgetOpenImages(folder_);
    loaded_ = false;
    return;
  }
  // Drives that came or went may have new files under the old names.
  if (!loaded_ || !sameDriveFiles(d.drives, d_.drives)) ForgetOpenImages(folder_);
  d_ = std::move(d);
  loaded_ = true;
  keepStamp(st);
}

void VirtualPlayer::keepStamp(const struct stat& st) {
  stampSec_ = st.st_mtim.tv_sec;
  stampNsec_ = st.st_mtim.tv_nsec;
  stampSize_ = st.st_size;
  stampInode_ = static_cast<long long>(st.st_ino);
  // A vanish-after knob set anew starts its count.
  if (d_.knobs.vanishAfter != vanishKnob_) {
    vanishKnob_ = d_.knobs.vanishAfter;
    // The countdown restarts only when the knob's value differs from the one it last started from;
    // rereading an unchanged knob keeps the running count.
    vanishCounter_ = d_.knobs.vanishAfter;
  }
}

bool VirtualPlayer::presentLocked() const {
  // appearsAt delays arrival: after acceptRecoveryImage the player is absent until the host clock
  // reaches it.
  return loaded_ && d_.mode == PlayerMode::MassStorage && !d_.vanished && d_.appearsAt <= HostClockMs();
}

bool VirtualPlayer::modify(const std::function<void(PlayerDescription&)>& change) {
  // Blocks until no other process is modifying, and the lock is held until return, so the read,
  // change and write act as one step for every writer that uses this lock.
  FileLock lock(folder_ + "/device.lock", true);
  // Forces refresh to reread even if the file's stamp looks unchanged.
  stampSec_ = -1;  // read it fresh
  refresh();
  if (!loaded_) return false;
  // Kept so that a change to the drives' files can be detected after change runs.
  const std::vector<LogicalDrive> drives = d_.drives;
  for (const Stamp& stamp : unwrittenStamps_)
    for (LogicalDrive& drive : d_.drives)
      if (drive.number == stamp.number) (stamp.type == 7 ? drive.componentVersion : drive.productVersion) = stamp.version;
  unwrittenStamps_.clear();
  change(d_);
  if (!sameDriveFiles(drives, d_.drives)) ForgetOpenImages(folder_);
  bool ok = WritePlayerDescription(folder_, d_);
  // What was written is what the player holds: only its stamp is new.
  struct stat st {};
  // On success the memory copy already equals the file, so only the new stamp is recorded;
  // otherwise a reread brings memory back in line with the file.
  if (ok && ::stat((folder_ + "/device.ini").c_str(), &st) == 0) {
    keepStamp(st);
  } else {
    stampSec_ = -1;
    refresh();
  }
  return ok;
}

PlayerDescription VirtualPlayer::description() {
  std::lock_guard lock(mutex_);
  // Pending stamps are written first so the returned description includes them.
  if (!unwrittenStamps_.empty()) modify([](PlayerDescription&) {});
  refresh();
  return d_;
}

bool VirtualPlayer::present() {
  std::lock_guard lock(mutex_);
  refresh();
  return presentLocked();
}

bool VirtualPlayer::inRecoveryMode() {
  std::lock_guard lock(mutex_);
  refresh();
  return loaded_ && d_.mode == PlayerMode::Recovery && !d_.vanished;
}

bool VirtualPlayer::update(const std::function<void(PlayerDescription&)>& change) {
  bool ok;
  {
    std::lock_guard lock(mutex_);
    ok = modify(change);
  }
  // Called after mutex_ is released, so rebuilding the maps does not run under the player's lock.
  UpdateDeviceMaps();
  return ok;
}

void VirtualPlayer::emptyDataFolder() {
  std::error_code ec;
  std::filesystem::path data = std::filesystem::path(folder_) / kPlayerDataFolder;
  // Entries are removed but the folder itself is kept; if the folder is missing, the iterator is
  // empty and the folder is created below.
  for (const auto& entry : std::filesystem::directory_iterator(data, ec)) std::filesystem::remove_all(entry.path(), ec);
  std::filesystem::create_directories(data, ec);
}

ScsiOutcome VirtualPlayer::execute(ScsiCommand& command) {
  ScsiOutcome outcome;
  bool vanishedNow = false;
  {
    std::lock_guard lock(mutex_);
    // A run of version stamps is written with the next other command: one
    // description written for a drive's two stamps, not one for each.
    const bool stamp = command.cdb.size() > 1 && command.cdb[0] == 0xC1 && command.cdb[1] == 0x20;
    // Any command that is not a stamp first writes out the stamps gathered so far.
    if (!stamp && !unwrittenStamps_.empty()) modify([](PlayerDescription&) {});
    refresh();
    if (!presentLocked()) {
      outcome.deviceGone = true;
      return outcome;
    }
    // Post-decrement: with a knob of 3, the counter goes 3→2, 2→1 and 1→0 on three commands that
    // still run, and the fourth sees 0 and vanishes.
    if (vanishCounter_ && (*vanishCounter_)-- == 0) {
      vanishCounter_.reset();
      modify([](PlayerDescription& d) {
        d.vanished = true;
        d.knobs.vanishAfter.reset();
      });
      // Both knob and memory are now empty, so keepStamp does not restart a count on the next
      // reread.
      vanishKnob_.reset();
      vanishedNow = true;
      outcome.deviceGone = true;
    } else {
      outcome = dispatch(command);
    }
    // The latency is applied to every outcome, including the vanishing one.
    outcome.latencyMs = d_.knobs.delayMs;
  }
  // Rebuilds the maps outside mutex_ so that the machine no longer lists the player.
  if (vanishedNow) UpdateDeviceMaps();
  return outcome;
}

ScsiOutcome VirtualPlayer::dispatch(ScsiCommand& c) {
  if (c.cdb.empty()) return IllegalRequest(kAscInvalidOpcode);
  std::uint8_t cdb[16] = {};
  // The copy is zero-padded to 16 bytes, so vendorCommand can read fixed offsets even from a
  // shorter block.
  std::memcpy(cdb, c.cdb.data(), std::min<std::size_t>(c.cdb.size(), sizeof cdb));
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
      if (!DataDrive(d_)) return CheckCondition(FixedSense(kSenseNotReady, kAscMediumNotPresent, 0));
      return {};
    case 0x12: return inquiry(c);
    case 0x25: return readCapacity(c);
    case 0x28: return readWrite10(c, false);
    case 0x2A: return readWrite10(c, true);
    case 0xC0:
    case 0xC1: return vendorCommand(c, cdb);
    default: return IllegalRequest(kAscInvalidOpcode);
  }
}

ScsiOutcome VirtualPlayer::inquiry(ScsiCommand& c) {
  std::uint8_t cdb1 = c.cdb.size() > 1 ? c.cdb[1] : 0;
  if (cdb1 & 0x01) return IllegalRequest(kAscInvalidFieldInCdb);  // no vital product data pages
  std::uint8_t answer[36] = {};
  answer[0] = 0x00;  // direct-access device
  answer[1] = 0x80;  // removable medium
  answer[2] = 0x02;
  answer[3] = 0x02;
  // The additional length counts the bytes after byte 4: 36 - 5 = 31.
  answer[4] = sizeof answer - 5;
  std::string ids = padded(d_.vendor, 8) + padded(d_.product, 16) + padded(d_.revision, 4);
  std::memcpy(answer + 8, ids.data(), 28);
  std::size_t allocation = c.cdb.size() > 4 ? c.cdb[4] : 0;
  // At most the 36 bytes, the allocation length in byte 4 and the buffer size; nothing is copied
  // when the direction is not In.
  std::size_t n = c.direction == DataDirection::In ? std::min({sizeof answer, allocation, c.data.size()}) : 0;
  if (n) std::memcpy(c.data.data(), answer, n);
  ScsiOutcome o;
  o.transferred = n;
  return o;
}

ScsiOutcome VirtualPlayer::readCapacity(ScsiCommand& c) {
  const LogicalDrive* data = DataDrive(d_);
  if (!data) return CheckCondition(FixedSense(kSenseNotReady, kAscMediumNotPresent, 0));
  std::uint8_t answer[8];
  std::uint64_t sectors = data->size / data->sectorSize;
  // Reports the last LBA, capped to 32 bits; e.g. 2097152 sectors of 512 bytes give 2097151. An
  // empty drive reports 0.
  WriteBigEndian(answer, 4, sectors ? std::min<std::uint64_t>(sectors - 1, 0xFFFFFFFFu) : 0);
  WriteBigEndian(answer + 4, 4, data->sectorSize);
  std::size_t n = c.direction == DataDirection::In ? std::min(sizeof answer, c.data.size()) : 0;
  if (n) std::memcpy(c.data.data(), answer, n);
  ScsiOutcome o;
  o.transferred = n;
  return o;
}

ScsiOutcome VirtualPlayer::readWrite10(ScsiCommand& c, bool write) {
  const LogicalDrive* data = DataDrive(d_);
  if (!data) return CheckCondition(FixedSense(kSenseNotReady, kAscMediumNotPresent, 0));
  if (c.cdb.size() < 10) return IllegalRequest(kAscInvalidFieldInCdb);
  // READ(10)/WRITE(10) layout: big-endian LBA in bytes 2–5 and transfer length in bytes 7–8.
  std::uint64_t lba = ReadBigEndian(c.cdb.data() + 2, 4);
  std::uint64_t count = ReadBigEndian(c.cdb.data() + 7, 2);
  return write ? writeSectors(c, *data, lba, count) : readSectors(c, *data, lba, count);
}

ScsiOutcome VirtualPlayer::readSectors(ScsiCommand& c, const LogicalDrive& drive, std::uint64_t first,
                                       std::uint64_t count) {
  std::uint64_t sectors = drive.size / drive.sectorSize;
  // Written so that first + count cannot overflow; with 100 sectors, first 98 with count 2 passes
  // and count 3 is refused. A zero count at first == sectors passes.
  if (first > sectors || count > sectors - first) return IllegalRequest(kAscLbaOutOfRange);
  std::uint64_t bytes = count * drive.sectorSize;
  // A smaller buffer reads only what fits, and transferred reports that size.
  std::size_t n = c.direction == DataDirection::In ? static_cast<std::size_t>(std::min<std::uint64_t>(bytes, c.data.size())) : 0;
  if (n && !ReadOpenImage(imagePath(drive), first * drive.sectorSize, c.data.data(), n))
    return CheckCondition(FixedSense(kSenseMediumError, 0x11, 0));  // unrecovered read error
  // corruptReadback flips the low bit of the first byte returned.
  if (n && d_.knobs.corruptReadback) c.data[0] ^= 0x01;
  ScsiOutcome o;
  o.transferred = n;
  return o;
}

ScsiOutcome VirtualPlayer::writeSectors(ScsiCommand& c, const LogicalDrive& drive, std::uint64_t first,
                                        std::uint64_t count) {
  std::uint64_t sectors = drive.size / drive.sectorSize;
  if (first > sectors || count > sectors - first) return IllegalRequest(kAscLbaOutOfRange);
  std::uint64_t bytes = count * drive.sectorSize;
  // A write must carry the whole payload; a zero-sector write needs no data.
  if (bytes && (c.direction != DataDirection::Out || c.data.size() < bytes)) return IllegalRequest(kAscInvalidFieldInCdb);
  // writeFail is tested after validation, so malformed commands still get ILLEGAL REQUEST.
  if (d_.knobs.writeFail) return CheckCondition(FixedSense(kSenseMediumError, kAscWriteError, 0));
  if (!bytes) return {};
  // A new boot record on the data drive is a new file system: what the
  // folder beside the image held is gone.
  bool formats = false;
  if (drive.type == kDataDriveType) {
    std::uint64_t start = partitionStart(imagePath(drive));
    // Checks sector 0 and the partition's first sector, read before the write. If either lies in
    // the written range and its new content differs, the write counts as a format. E.g. start 63
    // and a write of sectors 62–69 compares sector 63 with payload offset 512 when sectors are 512
    // bytes.
    for (std::uint64_t boot : {std::uint64_t{0}, start}) {
      if (boot < first || boot >= first + count) continue;
      std::vector<std::uint8_t> old(drive.sectorSize);
      ReadOpenImage(imagePath(drive), boot * drive.sectorSize, old.data(), old.size());
      formats = formats || std::memcmp(old.data(), c.data.data() + (boot - first) * drive.sectorSize, old.size()) != 0;
    }
  }
  if (!WriteOpenImage(imagePath(drive), first * drive.sectorSize, c.data.data(), static_cast<std::size_t>(bytes)))
    return CheckCondition(FixedSense(kSenseMediumError, kAscWriteError, 0));
  // The data folder is emptied only after the write has succeeded.
  if (formats) emptyDataFolder();
  ScsiOutcome o;
  o.transferred = static_cast<std::size_t>(bytes);
  return o;
}

std::unique_ptr<VolumeLock> VirtualPlayer::lockVolume(win::DWORD& error) {
  {
    std::lock_guard lock(mutex_);
    refresh();
    // The knob is checked under mutex_, which is released before taking the non-blocking file
    // lock.
    if (d_.knobs.lockFail) {
      error = win::ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }
  auto file = std::make_unique<FileLock>(volumeLockPath(folder_), false);
  if (!file->held()) {
    error = win::ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::make_unique<PlayerVolumeLock>(std::move(file));
}

bool VirtualPlayer::lockedByOther(const VolumeLock* mine) {
  if (mine) return false;  // the holder's lock keeps everyone else out
  int fd = ::open(volumeLockPath(folder_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // A shared non-blocking lock fails only while someone holds the exclusive one; closing the
  // descriptor drops the shared lock at once. A file that cannot be opened counts as not locked.
  bool other = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return other;
}

// Dismount changes no state and always succeeds.
win::DWORD VirtualPlayer::dismountVolume() { return win::ERROR_SUCCESS; }

std::uint64_t VirtualPlayer::recoveryCapacity() {
  std::lock_guard lock(mutex_);
  refresh();
  for (const LogicalDrive& d : d_.drives)
    if (d.type == kSystemDriveType && d.tag == kUsbMassStorageTag) return d.size;
  return 0;
}

bool VirtualPlayer::acceptRecoveryImage(const std::vector<std::uint8_t>& image) {
  if (image.empty()) return false;
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    ok = modify([&](PlayerDescription& d) {
      // An early return leaves the description unchanged while modify still writes it and reports
      // success; the mode test after modify tells whether the image was taken.
      if (d.mode != PlayerMode::Recovery) return;
      for (const LogicalDrive& drive : d.drives) {
        if (drive.type != kSystemDriveType || drive.tag != kUsbMassStorageTag) continue;
        if (image.size() > drive.size) return;
        // The part of the drive past the image is filled with 0xFF.
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(drive.size), 0xFF);
        std::copy(image.begin(), image.end(), whole.begin());
        if (!WriteImage(imagePath(drive), 0, whole.data(), whole.size())) return;
        break;
      }
      d.mode = PlayerMode::MassStorage;
      d.letter = chooseLetter(d.letter);
      // The delay is scaled by the machine's time scale, e.g. 2000 ms at 0.5 gives 1000 ms before
      // the player appears.
      auto delay = static_cast<std::int64_t>(d.knobs.recoveryDelayMs * win::CurrentMachine().settings().timeScale);
      d.appearsAt = HostClockMs() + delay;
    });
    ok = ok && d_.mode == PlayerMode::MassStorage;
  }
  UpdateDeviceMaps();
  return ok;
}

}  // namespace devices
