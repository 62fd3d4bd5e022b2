/*
 * Emulates a CD-ROM drive whose state lives in a folder: a device.ini description and the disc
 * file it names. VirtualCdDrive::At hands out one shared instance per folder. Entry points take
 * mutex_ and call refresh, which rereads the description when the file's stamp changes and reloads
 * the disc and its audio when the disc path changes. State changes go through modify, which takes
 * an exclusive file lock, rereads, applies the change and writes the file back. execute hands SCSI
 * commands to dispatch, and play position is computed from the play's start time on the machine
 * clock rather than stored as it advances.
 */
#include "platform/devices/cdrom/virtual_cd_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "platform/devices/big_endian.h"
#include "platform/devices/device_maps.h"
#include "platform/devices/player/player_description.h"
#include "platform/devices/scsi_sense.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

constexpr std::uint8_t kAscIllegalModeForTrack = 0x64;
constexpr std::uint8_t kAscSequenceError = 0x2C;
constexpr std::uint8_t kAscRemovalPrevented = 0x53;
constexpr std::uint8_t kAscNotReady = 0x04;
constexpr std::uint8_t kAscUnrecoveredRead = 0x11;

constexpr std::uint8_t kAudioPlaying = 0x11;
constexpr std::uint8_t kAudioPaused = 0x12;
constexpr std::uint8_t kAudioCompleted = 0x13;
constexpr std::uint8_t kAudioError = 0x14;
constexpr std::uint8_t kAudioNoStatus = 0x15;

// Holds an exclusive flock on a lock file for its lifetime, and closing the descriptor in the
// destructor releases it. If the file cannot be opened, no lock is taken.
class DriveFileLock {
 public:
  explicit DriveFileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~DriveFileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  DriveFileLock(const DriveFileLock&) = delete;
  DriveFileLock& operator=(const DriveFileLock&) = delete;

 private:
  int fd_ = -1;
};

// Cuts the text to width and then pads it with spaces, so "ab" at width 4 gives "ab  ".
std::string padded(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// MSF form adds 150 frames before converting at 75 frames per second. LBA 75 gives 225 frames,
// written as 00:03:00, and LBA 11850 gives 12000 frames, written as 02:40:00.
void writeAddress(std::uint8_t* p, std::uint32_t lba, bool msf) {
  if (!msf) {
    WriteBigEndian(p, 4, lba);
    return;
  }
  std::uint32_t frames = lba + 150;
  p[0] = 0;
  p[1] = static_cast<std::uint8_t>(frames / (60 * 75));
  p[2] = static_cast<std::uint8_t>(frames / 75 % 60);
  p[3] = static_cast<std::uint8_t>(frames % 75);
}

// Copies the smallest of the answer size, the allocation length and the buffer size, and nothing
// unless the data goes in. For example, a 36-byte INQUIRY with an allocation of 5 transfers 5
// bytes.
ScsiOutcome answer(ScsiCommand& c, const std::vector<std::uint8_t>& bytes, std::size_t allocation) {
  std::size_t n = c.direction == DataDirection::In ? std::min({bytes.size(), allocation, c.data.size()}) : 0;
  if (n) std::memcpy(c.data.data(), bytes.data(), n);
  ScsiOutcome o;
  o.transferred = n;
  return o;
}

}  // namespace

// Converts host milliseconds to machine milliseconds by dividing by the time scale, so at 0.02, 10
// host ms are 500 machine ms. A zero, negative or NaN scale counts as 1.
std::int64_t MachineMsBetween(std::int64_t hostFrom, std::int64_t hostTo) {
  double scale = win::CurrentMachine().settings().timeScale;
  if (!(scale > 0)) scale = 1;
  return static_cast<std::int64_t>(static_cast<double>(hostTo - hostFrom) / scale);
}

// Keys are folder strings compared as text, and entries are never removed. The mutex is
// heap-allocated and never deleted, so it outlives the other statics.
std::shared_ptr<VirtualCdDrive> VirtualCdDrive::At(const std::string& folder) {
  static std::mutex& m = *new std::mutex;
  static std::map<std::string, std::shared_ptr<VirtualCdDrive>> drives;
  std::lock_guard lock(m);
  auto& d = drives[folder];
  if (!d) d = std::make_shared<VirtualCdDrive>(folder);
  return d;
}

VirtualCdDrive::VirtualCdDrive(std::string folder) : folder_(std::move(folder)) {}

// Compares the file's mtime (seconds and nanoseconds), size and inode with the stored stamp, so a
// file replaced by rename is seen as changed. A missing or unparsable file clears loaded_ but
// leaves d_ as it was.
void VirtualCdDrive::refresh() {
  struct stat st {};
  if (::stat((folder_ + "/device.ini").c_str(), &st) != 0) {
    loaded_ = false;
    return;
  }
  if (loaded_ && st.st_mtim.tv_sec == stampSec_ && st.st_mtim.tv_nsec == stampNsec_ && st.st_size == stampSize_ &&
      static_cast<long long>(st.st_ino) == stampInode_)
    return;
  CdDriveDescription d;
  if (!ReadCdDriveDescription(folder_, d)) {
    loaded_ = false;
    return;
  }
  d_ = std::move(d);
  loaded_ = true;
  stampSec_ = st.st_mtim.tv_sec;
  stampNsec_ = st.st_mtim.tv_nsec;
  stampSize_ = st.st_size;
  stampInode_ = static_cast<long long>(st.st_ino);
  // The disc is reloaded only when the path text changes. If the disc file cannot be read, disc_
  // and audio_ both stay empty and mediumPresent is false.
  if (d_.disc != discFile_) {
    discFile_ = d_.disc;
    disc_.reset();
    audio_.reset();
    if (!discFile_.empty()) disc_ = ReadDiscDescription(discFile_);
    if (disc_) audio_ = std::make_unique<DiscAudio>(*disc_);
  }
}

// The caller must hold mutex_. The first stamp reset forces a reread under the file lock, so a
// change from another process is not overwritten. The second reset reloads what was just written,
// including a new disc path. Nothing is changed when the description cannot be loaded.
bool VirtualCdDrive::modify(const std::function<void(CdDriveDescription&)>& change) {
  DriveFileLock lock(folder_ + "/device.lock");
  stampSec_ = -1;
  refresh();
  if (!loaded_) return false;
  change(d_);
  bool ok = WriteCdDriveDescription(folder_, d_);
  stampSec_ = -1;
  refresh();
  return ok;
}

CdDriveDescription VirtualCdDrive::description() {
  std::lock_guard lock(mutex_);
  refresh();
  return d_;
}

std::optional<DiscDescription> VirtualCdDrive::disc() {
  std::lock_guard lock(mutex_);
  refresh();
  return mediumPresent() ? disc_ : std::nullopt;
}

// mutex_ is released before UpdateDeviceMaps runs.
bool VirtualCdDrive::update(const std::function<void(CdDriveDescription&)>& change) {
  bool ok;
  {
    std::lock_guard lock(mutex_);
    ok = modify(change);
  }
  UpdateDeviceMaps();
  return ok;
}

// Unlike a SCSI eject, this one ignores the lock: it clears it and ends any play.
bool VirtualCdDrive::eject() {
  return update([](CdDriveDescription& d) {
    d.trayOpen = true;
    d.locked = false;
    d.play = CdPlayState::Idle;
  });
}

bool VirtualCdDrive::load() {
  return update([](CdDriveDescription& d) { d.trayOpen = false; });
}

bool VirtualCdDrive::mediumPresent() const { return loaded_ && !d_.trayOpen && disc_.has_value(); }

// The checks run in order: an open tray (ASCQ 2), then no disc (ASCQ 1), then the becoming-ready
// case (ASC 0x04, ASCQ 1).
ScsiOutcome VirtualCdDrive::notReadyOutcome() const {
  if (d_.trayOpen) return CheckCondition(FixedSense(kSenseNotReady, kAscMediumNotPresent, 2));
  if (!disc_) return CheckCondition(FixedSense(kSenseNotReady, kAscMediumNotPresent, 1));
  return CheckCondition(FixedSense(kSenseNotReady, kAscNotReady, 1));
}

// While playing, the position is playStart plus 75 sectors per machine second, with negative
// elapsed time clamped to 0. At or past playEnd the status is completed and the position is the
// last sector; a play from 0 of length 10 reports 9 after 134 ms. This method only reads state,
// and readSubChannel is what moves a finished play to Stopped.
std::uint32_t VirtualCdDrive::playPosition(std::uint8_t& status) const {
  switch (d_.play) {
    case CdPlayState::Playing: {
      std::int64_t ms = std::max<std::int64_t>(0, MachineMsBetween(d_.startedAt, HostClockMs()));
      std::int64_t at = std::int64_t{d_.playStart} + ms * kCdSectorsPerSecond / 1000;
      if (at >= d_.playEnd) {
        status = kAudioCompleted;
        return d_.playEnd > d_.playStart ? d_.playEnd - 1 : d_.playStart;
      }
      status = kAudioPlaying;
      return static_cast<std::uint32_t>(at);
    }
    case CdPlayState::Paused: status = kAudioPaused; return d_.pausedAt;
    case CdPlayState::Error: status = kAudioError; return d_.pausedAt;
    case CdPlayState::Stopped: status = kAudioNoStatus; return d_.pausedAt;
    default: status = kAudioNoStatus; return 0;
  }
}

// Picks the track with the greatest start not after lba, whatever the table order. It returns
// nullptr when lba precedes every start and requires disc_ to be set.
const DiscTrack* VirtualCdDrive::trackHolding(std::uint32_t lba) const {
  const DiscTrack* found = nullptr;
  for (const DiscTrack& t : disc_->tracks)
    if (t.start <= lba && (!found || t.start > found->start)) found = &t;
  return found;
}

// reads_ counts every call, so each shift depends on how many reads came before. The shift is zero
// with the knob off, for a read that ends exactly at the lead-out, or for one that starts at a
// track start. Otherwise it lies within ±jitter: for 300, x % 601 - 300.
std::int32_t VirtualCdDrive::nextJitter(std::uint32_t lba, std::uint32_t count) {
  ++reads_;
  if (!d_.knobs.jitter || lba + count == disc_->leadOut) return 0;
  for (const DiscTrack& t : disc_->tracks)
    if (t.start == lba) return 0;
  std::uint64_t x = reads_ * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  std::uint32_t span = 2 * d_.knobs.jitter + 1;
  return static_cast<std::int32_t>(x % span) - static_cast<std::int32_t>(d_.knobs.jitter);
}

// An unreadable description makes the device appear gone. The delay knob is attached to every
// answer as its latency.
ScsiOutcome VirtualCdDrive::execute(ScsiCommand& command) {
  std::lock_guard lock(mutex_);
  refresh();
  ScsiOutcome outcome;
  if (!loaded_) {
    outcome.deviceGone = true;
    return outcome;
  }
  outcome = dispatch(command);
  outcome.latencyMs = d_.knobs.delayMs;
  return outcome;
}

// INQUIRY, START STOP and PREVENT ALLOW are answered without a medium. The six listed commands
// need one, and every other opcode is invalid. The CDB is padded to 12 zero-filled bytes in a copy
// that is swapped in, so handlers can index up to byte 11 even for a 6-byte command. The caller's
// CDB is restored afterwards.
ScsiOutcome VirtualCdDrive::dispatch(ScsiCommand& c) {
  if (c.cdb.empty()) return IllegalRequest(kAscInvalidOpcode);
  switch (c.cdb[0]) {
    case 0x12: return inquiry(c);
    case 0x1B: return startStop(c);
    case 0x1E: return preventAllow(c);
    default: break;
  }
  bool medium = c.cdb[0] == 0x00 || c.cdb[0] == 0x43 || c.cdb[0] == 0xA5 || c.cdb[0] == 0x4B || c.cdb[0] == 0x42 ||
                c.cdb[0] == 0xBE;
  if (!medium) return IllegalRequest(kAscInvalidOpcode);
  if (!mediumPresent() || d_.knobs.notReady) return notReadyOutcome();
  std::vector<std::uint8_t> cdb(c.cdb);
  cdb.resize(12, 0);
  c.cdb.swap(cdb);
  ScsiOutcome o;
  switch (c.cdb[0]) {
    case 0x00: break;
    case 0x43: o = readToc(c); break;
    case 0xA5: o = playAudio(c); break;
    case 0x4B: o = pauseResume(c); break;
    case 0x42: o = readSubChannel(c); break;
    case 0xBE: o = readCd(c); break;
  }
  c.cdb.swap(cdb);
  return o;
}

ScsiOutcome VirtualCdDrive::inquiry(ScsiCommand& c) {
  // A request for vital product data (bit 0 of byte 1) is refused.
  if (c.cdb.size() > 1 && (c.cdb[1] & 0x01)) return IllegalRequest(kAscInvalidFieldInCdb);
  std::vector<std::uint8_t> a(36, 0);
  a[0] = 0x05;  // CD-ROM
  a[1] = 0x80;  // removable
  a[2] = 0x00;
  a[3] = 0x21;
  // The additional length of 31 makes 36 bytes in all, with vendor (8), product (16) and revision
  // (4) filling bytes 8-35.
  a[4] = 31;
  std::string ids = padded(d_.vendor, 8) + padded(d_.product, 16) + padded(d_.revision, 4);
  std::memcpy(a.data() + 8, ids.data(), 28);
  return answer(c, a, c.cdb.size() > 4 ? c.cdb[4] : 0);
}

// Only format 0 is served. Descriptors begin at the first track in table order whose number is at
// least byte 6 and include every later track, even if the numbers drop. 0xAA returns only the
// lead-out. Starting from 2 on the test disc gives tracks 2, 3 and 4, then 0xAA.
ScsiOutcome VirtualCdDrive::readToc(ScsiCommand& c) {
  bool msf = c.cdb[1] & 0x02;
  std::uint8_t format = c.cdb[2] & 0x0F;
  if (format == 0) format = static_cast<std::uint8_t>(c.cdb[9] >> 6);  // the older place of the format
  if (format != 0) return IllegalRequest(kAscInvalidFieldInCdb);
  std::uint8_t from = c.cdb[6];
  const DiscDescription& disc = *disc_;
  std::vector<std::uint8_t> a(4, 0);
  a[2] = disc.tracks.empty() ? 0 : disc.tracks.front().number;
  a[3] = disc.tracks.empty() ? 0 : disc.tracks.back().number;
  auto descriptor = [&](std::uint8_t control, std::uint8_t number, std::uint32_t lba) {
    std::uint8_t e[8] = {0, static_cast<std::uint8_t>(0x10 | (control & 0x0F)), number, 0};
    writeAddress(e + 4, lba, msf);
    a.insert(a.end(), e, e + 8);
  };
  // From the first track numbered at least `from` on, in table order.
  bool any = false;
  for (const DiscTrack& t : disc.tracks) {
    if (!any && (from == 0xAA || t.number < from)) continue;
    descriptor(t.control, t.number, t.start);
    any = true;
  }
  // An error is returned only when no track matched and the requested number exceeds the last
  // track's number.
  if (!any && from != 0xAA && from > a[3]) return IllegalRequest(kAscInvalidFieldInCdb);
  descriptor(0, 0xAA, disc.leadOut);
  WriteBigEndian(a.data(), 2, a.size() - 2);
  return answer(c, a, ReadBigEndian(c.cdb.data() + 7, 2));
}

// A zero length succeeds and does nothing. The range test is written as length > leadOut - start
// so that start + length cannot overflow: with a lead-out of 11850, start 11800 and length 100 is
// refused. Only the starting sector's track is checked for data.
ScsiOutcome VirtualCdDrive::playAudio(ScsiCommand& c) {
  auto start = static_cast<std::uint32_t>(ReadBigEndian(c.cdb.data() + 2, 4));
  auto length = static_cast<std::uint32_t>(ReadBigEndian(c.cdb.data() + 6, 4));
  if (length == 0) return {};
  if (start >= disc_->leadOut || length > disc_->leadOut - start) return IllegalRequest(kAscLbaOutOfRange);
  const DiscTrack* track = trackHolding(start);
  if (track && track->data()) return CheckCondition(FixedSense(kSenseIllegalRequest, kAscIllegalModeForTrack, 0));
  std::int64_t now = HostClockMs();
  modify([&](CdDriveDescription& d) {
    d.play = CdPlayState::Playing;
    d.playStart = start;
    d.playEnd = start + length;
    d.startedAt = now;
    d.pausedAt = start;
  });
  return {};
}

ScsiOutcome VirtualCdDrive::pauseResume(ScsiCommand& c) {
  bool resume = c.cdb[8] & 0x01;
  std::uint8_t status = 0;
  std::uint32_t at = playPosition(status);
  if (resume) {
    if (d_.play != CdPlayState::Paused) {
      if (d_.play == CdPlayState::Playing && status == kAudioPlaying) return {};
      return CheckCondition(FixedSense(kSenseIllegalRequest, kAscSequenceError, 0));
    }
    // Play goes on from where it was held: its start time moves by the pause.
    double scale = win::CurrentMachine().settings().timeScale;
    // The played sectors are converted to machine milliseconds and then scaled to host
    // milliseconds, because startedAt is on the host clock. At scale 0.02, 15 sectors give 200 ms
    // × 0.02 = 4 ms, and play resumes at sector 15 past the start.
    auto heldMs = static_cast<std::int64_t>((d_.pausedAt - d_.playStart) * 1000.0 / kCdSectorsPerSecond * scale);
    std::int64_t now = HostClockMs();
    modify([&](CdDriveDescription& d) {
      d.play = CdPlayState::Playing;
      d.startedAt = now - heldMs;
    });
    return {};
  }
  // Pausing an already paused play succeeds, but pausing a finished or stopped play is a sequence
  // error.
  if (d_.play == CdPlayState::Paused) return {};
  if (d_.play != CdPlayState::Playing || status != kAudioPlaying)
    return CheckCondition(FixedSense(kSenseIllegalRequest, kAscSequenceError, 0));
  modify([&](CdDriveDescription& d) {
    d.play = CdPlayState::Paused;
    d.pausedAt = at;
  });
  return {};
}

// LoEj without Start ejects, which is refused with ASCQ 2 while locked. LoEj with Start closes the
// tray. Without LoEj a medium is needed: Start clear stops a play at its current position, and
// Start set changes nothing.
ScsiOutcome VirtualCdDrive::startStop(ScsiCommand& c) {
  std::uint8_t byte4 = c.cdb.size() > 4 ? c.cdb[4] : 0;
  bool loadEject = byte4 & 0x02, start = byte4 & 0x01;
  if (loadEject && !start) {
    if (d_.locked) return CheckCondition(FixedSense(kSenseIllegalRequest, kAscRemovalPrevented, 2));
    modify([](CdDriveDescription& d) {
      d.trayOpen = true;
      d.play = CdPlayState::Idle;
    });
    return {};
  }
  if (loadEject) {
    modify([](CdDriveDescription& d) { d.trayOpen = false; });
    return {};
  }
  if (!mediumPresent()) return notReadyOutcome();
  if (!start && (d_.play == CdPlayState::Playing || d_.play == CdPlayState::Paused)) {
    std::uint8_t status = 0;
    std::uint32_t at = playPosition(status);
    modify([&](CdDriveDescription& d) {
      d.play = CdPlayState::Stopped;
      d.pausedAt = at;
    });
  }
  return {};
}

ScsiOutcome VirtualCdDrive::readSubChannel(ScsiCommand& c) {
  // Only format 1 is accepted with SubQ. Without SubQ, the reply is just the 4-byte header
  // carrying the status.
  bool msf = c.cdb[1] & 0x02, subQ = c.cdb[2] & 0x40;
  std::uint8_t format = c.cdb[3];
  if (subQ && format != 1) return IllegalRequest(kAscInvalidFieldInCdb);
  std::uint8_t status = kAudioNoStatus;
  std::uint32_t at = playPosition(status);
  std::vector<std::uint8_t> a(subQ ? 16 : 4, 0);
  a[1] = status;
  if (subQ) {
    WriteBigEndian(a.data() + 2, 2, 12);
    a[4] = 0x01;
    const DiscTrack* track = trackHolding(at);
    a[5] = static_cast<std::uint8_t>(0x10 | (track ? track->control : 0));
    a[6] = track ? track->number : 0;
    // Byte 4 holds format 1 and byte 7 always reports index 1.
    a[7] = 1;
    writeAddress(a.data() + 8, at, msf);
    // The relative address has no 150-frame offset: LBA 100 in track 2 (start 75) is 25, or
    // 00:00:25 in MSF form.
    std::uint32_t relative = track ? at - track->start : 0;
    if (msf) {
      a[12] = 0;
      a[13] = static_cast<std::uint8_t>(relative / (60 * 75));
      a[14] = static_cast<std::uint8_t>(relative / 75 % 60);
      a[15] = static_cast<std::uint8_t>(relative % 75);
    } else {
      WriteBigEndian(a.data() + 12, 4, relative);
    }
  }
  // A completed or failed play is reported once.
  if (status == kAudioCompleted || status == kAudioError)
    modify([&](CdDriveDescription& d) {
      d.play = CdPlayState::Stopped;
      d.pausedAt = at;
    });
  return answer(c, a, ReadBigEndian(c.cdb.data() + 7, 2));
}

ScsiOutcome VirtualCdDrive::preventAllow(ScsiCommand& c) {
  // Only bit 0 of byte 4 is read, and the file is rewritten only when the lock state actually
  // changes.
  bool lock = c.cdb.size() > 4 && (c.cdb[4] & 0x01);
  if (lock != d_.locked) modify([&](CdDriveDescription& d) { d.locked = lock; });
  return {};
}

// Reads the LBA from bytes 2-5 and a 3-byte count from bytes 6-8. The sector type must be 0 (any)
// or 1 (audio only), and byte 9 must request user data (0x10).
ScsiOutcome VirtualCdDrive::readCd(ScsiCommand& c) {
  auto lba = static_cast<std::uint32_t>(ReadBigEndian(c.cdb.data() + 2, 4));
  auto count = static_cast<std::uint32_t>(ReadBigEndian(c.cdb.data() + 6, 3));
  std::uint8_t sectorType = (c.cdb[1] >> 2) & 0x07;
  std::uint8_t fields = c.cdb[9];
  if (sectorType > 1 || !(fields & 0x10)) return IllegalRequest(kAscInvalidFieldInCdb);
  if (count == 0) return {};
  if (lba >= disc_->leadOut || count > disc_->leadOut - lba) return IllegalRequest(kAscLbaOutOfRange);
  // Type 1 is refused if any sector in the range lies on a data track. For type 0 the scan stops
  // at the first data sector.
  for (std::uint32_t s = lba; s < lba + count; ++s) {
    const DiscTrack* track = trackHolding(s);
    if (track && track->data() && sectorType == 1)
      return CheckCondition(FixedSense(kSenseIllegalRequest, kAscIllegalModeForTrack, 0));
    if (track && track->data()) break;
  }
  // Listed error ranges are inclusive and match any overlap: 110 lies within 100..125.
  for (const auto& [first, last] : d_.knobs.readErrors)
    if (first < lba + count && last >= lba) return CheckCondition(FixedSense(kSenseMediumError, kAscUnrecoveredRead, 0));
  // nextJitter is called before the direction check, so every READ CD that passes the checks above
  // advances the jitter sequence.
  std::int32_t shift = nextJitter(lba, count);
  std::size_t bytes = std::size_t{count} * kCdSectorBytes;
  if (c.direction != DataDirection::In) return {};
  // Rounded down to whole 4-byte samples, so a shorter buffer gets a partial transfer.
  std::size_t n = std::min(bytes, c.data.size()) / 4 * 4;
  // For LBA 100 with a shift of -7, the first sample is 100 × 588 - 7 = 58793.
  std::int64_t first = std::int64_t{lba} * kCdSamplesPerSector + shift;
  if (!audio_->read(first, static_cast<std::uint32_t>(n / 4), c.data.data()))
    return CheckCondition(FixedSense(kSenseMediumError, kAscUnrecoveredRead, 0));
  ScsiOutcome o;
  o.transferred = n;
  return o;
}

}  // namespace devices
