/*
 * Turns the handle operations of a disk or volume handle (reads, writes, device controls) into
 * SCSI commands on the attached target. Reads and writes go from sectorIo to extent, which finds
 * the volume on first use through locateVolume (the host's partition or the boot record's first
 * entry). They then go to readSectors or writeSectors, which split the transfer into READ(10) or
 * WRITE(10) commands. Every command passes through run, which adds up the device's latency for the
 * answer, and errorOf turns sense data into Win32 errors. The layout controls read sector 0,
 * change it and write it back, and the lock state (lock_, lockedWithoutControl_) is guarded by
 * lockMutex_ and checked before each sector transfer.
 */
#include "platform/devices/disk_handle.h"

#include <algorithm>
#include <cstring>

#include "platform/devices/big_endian.h"
#include "platform/devices/disk_geometry.h"
#include "platform/devices/scsi_sense.h"
#include "platform/win/ioctl.h"

namespace devices {
namespace {

using win::BYTE;
using win::DWORD;

// Returned by unlock when this handle holds neither a VolumeLock nor the flag set for a target
// without VolumeControl.
constexpr DWORD ERROR_NOT_LOCKED = 158;
// Caps each READ(10)/WRITE(10), so a large transfer is split: 300 sectors go as 128, 128 and 44.
constexpr std::uint32_t kSectorsPerCommand = 128;
constexpr std::uint8_t kCdRomDevice = 5;

// Moves zero bytes but keeps the latency gathered so far, so the time the device spent is still
// reported.
win::DeviceAnswer failed(DWORD error, DWORD latency = 0) { return {error, 0, latency}; }

// The Win32 error for a command that did not end well.
DWORD errorOf(const ScsiOutcome& o, bool writing) {
  // Checked before the status: a vanished device reports the host's reason when there is one, else
  // not connected.
  if (o.deviceGone) return o.hostError ? o.hostError : win::ERROR_DEVICE_NOT_CONNECTED;
  if (o.status == kScsiGood) return win::ERROR_SUCCESS;
  // Fixed-format sense: the key is the low nibble of byte 2 and the ASC is byte 12. Sense too
  // short gives 0 for both, which ends in ERROR_IO_DEVICE.
  std::uint8_t key = o.sense.size() > 2 ? o.sense[2] & 0x0F : 0;
  std::uint8_t asc = o.sense.size() > 12 ? o.sense[12] : 0;
  if (key == kSenseNotReady) return win::ERROR_NOT_READY;
  if (key == kSenseMediumError) return writing ? win::ERROR_WRITE_FAULT : win::ERROR_CRC;
  if (key == kSenseIllegalRequest && asc == kAscLbaOutOfRange) return win::ERROR_SECTOR_NOT_FOUND;
  // Sense key 7 (data protect).
  if (key == 0x07) return win::ERROR_WRITE_PROTECT;
  return win::ERROR_IO_DEVICE;
}

// The buffer is sized to count * sectorSize up front so readSectors can tell a short transfer from
// a full one.
ScsiCommand readCommand(std::uint64_t lba, std::uint32_t count, std::uint32_t sectorSize) {
  ScsiCommand c;
  c.cdb.assign(10, 0);
  c.cdb[0] = 0x28;
  WriteBigEndian(c.cdb.data() + 2, 4, lba);
  WriteBigEndian(c.cdb.data() + 7, 2, count);
  c.direction = DataDirection::In;
  c.data.assign(std::size_t{count} * sectorSize, 0);
  return c;
}

}  // namespace

DiskHandle::DiskHandle(AttachedTarget target, bool wholeDisk, DWORD access, DWORD flags)
    : win::DeviceObject(access, flags), target_(std::move(target)), wholeDisk_(wholeDisk) {
  // A ChannelTarget is replaced by its opened channel, with write access only when GENERIC_WRITE
  // was asked for. If that open fails, openError_ is set and the handle keeps control_ null and
  // the volume unknown.
  if (auto* channels = dynamic_cast<ChannelTarget*>(target_.device.get())) {
    std::uint32_t error = win::ERROR_SUCCESS;
    auto channel = channels->openChannel((access & win::GENERIC_WRITE) != 0, error);
    if (!channel) {
      openError_ = error ? error : win::ERROR_DEVICE_NOT_CONNECTED;
      return;
    }
    target_.device = std::move(channel);
  }
  // Taken from the device actually used, which is the channel when one was opened.
  control_ = dynamic_cast<VolumeControl*>(target_.device.get());
  // A CD drive's volume is the drive: it has no partitions to look for.
  if (wholeDisk_ || target_.deviceType == kCdRomDevice) {
    volumeKnown_ = true;
    return;
  }
  // An error here is dropped on purpose: volumeKnown_ stays false, and extent retries on the first
  // read or write.
  DWORD latency = 0;
  locateVolume(latency);
}

// A host partition is converted from bytes to sectors: firstByte 1048576 with 512-byte sectors
// gives start 2048.
DWORD DiskHandle::locateVolume(DWORD& latency) {
  Capacity cap;
  if (DWORD e = capacity(cap, latency)) return e;
  if (target_.volume) {
    // Where the host's kernel has the partition.
    volumeStart_ = target_.volume->firstByte / cap.sectorSize;
    volumeSectors_ = target_.volume->bytes / cap.sectorSize;
    // A partition starting past the medium's end, or an empty one, leaves the volume unknown so a
    // later call tries again.
    if (volumeStart_ >= cap.sectors || target_.volume->bytes == 0) return win::ERROR_NOT_READY;
    volumeKnown_ = true;
    return win::ERROR_SUCCESS;
  }
  // The volume starts where the boot record's first partition does; a
  // medium without a partition table is one volume (a superfloppy).
  if (cap.sectorSize >= 512) {
    std::vector<BYTE> mbr(cap.sectorSize);
    if (DWORD e = readSectors(0, 1, cap.sectorSize, mbr.data(), latency)) return e;
    const BYTE* e = mbr.data() + 446;
    // Only the first entry (offset 446) is used: type at +4, start and length as little-endian
    // sector counts at +8 and +12. The length is clipped to the medium: start 2048 and length
    // 10000 on 8192 sectors gives 6144. A start beyond the medium leaves the defaults (start 0, no
    // length).
    if (mbr[510] == 0x55 && mbr[511] == 0xAA && e[4] != 0) {
      std::uint64_t start = ReadLittle32(e + 8), length = ReadLittle32(e + 12);
      if (start < cap.sectors) {
        volumeStart_ = start;
        volumeSectors_ = std::min(length, cap.sectors - start);
      }
    }
  }
  // No signature or an empty first entry: start 0 and volumeSectors_ empty, so the volume runs to
  // the medium's end.
  volumeKnown_ = true;
  return win::ERROR_SUCCESS;
}

// Latency accumulates across every command of one request.
ScsiOutcome DiskHandle::run(ScsiCommand& command, DWORD& latency) {
  ScsiOutcome o = target_.device->execute(command);
  latency += o.latencyMs;
  return o;
}

// READ CAPACITY(10) returns the last LBA and the block length, both big-endian; adding 1 turns the
// last LBA into a count. A zero sector size is refused because callers divide by it.
DWORD DiskHandle::capacity(Capacity& out, DWORD& latency) {
  ScsiCommand c;
  c.cdb.assign(10, 0);
  c.cdb[0] = 0x25;
  c.direction = DataDirection::In;
  c.data.assign(8, 0);
  ScsiOutcome o = run(c, latency);
  if (DWORD e = errorOf(o, false)) return e;
  if (o.transferred < 8) return win::ERROR_IO_DEVICE;
  out.sectors = ReadBigEndian(c.data.data(), 4) + 1;
  out.sectorSize = static_cast<std::uint32_t>(ReadBigEndian(c.data.data() + 4, 4));
  return out.sectorSize ? win::ERROR_SUCCESS : win::ERROR_IO_DEVICE;
}

// Stops at the first failing chunk. Chunks already read stay copied in `data`, and a short
// transfer counts as ERROR_IO_DEVICE.
DWORD DiskHandle::readSectors(std::uint64_t lba, std::uint32_t count, std::uint32_t sectorSize, BYTE* data,
                              DWORD& latency) {
  while (count > 0) {
    std::uint32_t n = std::min(count, kSectorsPerCommand);
    ScsiCommand c = readCommand(lba, n, sectorSize);
    ScsiOutcome o = run(c, latency);
    if (DWORD e = errorOf(o, false)) return e;
    if (o.transferred < c.data.size()) return win::ERROR_IO_DEVICE;
    std::memcpy(data, c.data.data(), c.data.size());
    data += c.data.size();
    lba += n;
    count -= n;
  }
  return win::ERROR_SUCCESS;
}

// Only the status is checked here; unlike reads, the transferred count is not compared.
DWORD DiskHandle::writeSectors(std::uint64_t lba, std::uint32_t count, std::uint32_t sectorSize, const BYTE* data,
                               DWORD& latency) {
  while (count > 0) {
    std::uint32_t n = std::min(count, kSectorsPerCommand);
    ScsiCommand c;
    c.cdb.assign(10, 0);
    c.cdb[0] = 0x2A;
    WriteBigEndian(c.cdb.data() + 2, 4, lba);
    WriteBigEndian(c.cdb.data() + 7, 2, n);
    c.direction = DataDirection::Out;
    c.data.assign(data, data + std::size_t{n} * sectorSize);
    ScsiOutcome o = run(c, latency);
    if (DWORD e = errorOf(o, true)) return e;
    data += c.data.size();
    lba += n;
    count -= n;
  }
  return win::ERROR_SUCCESS;
}

// Capacity is read afresh on every call, so a changed medium shows up. Example: volume start 2048
// and length 6144 on 8192 sectors gives first 2048 and 6144 sectors; a whole-disk handle gets 0
// and 8192.
DWORD DiskHandle::extent(Capacity& cap, std::uint64_t& first, std::uint64_t& sectors, DWORD& latency) {
  // Until the volume is found its sectors are nobody's: never the whole disk's.
  if (!volumeKnown_)
    if (DWORD e = locateVolume(latency)) return e;
  if (DWORD e = capacity(cap, latency)) return e;
  // The min keeps first within the medium if it shrank below the volume's start; sectors is then
  // 0.
  first = wholeDisk_ ? 0 : std::min(volumeStart_, cap.sectors);
  sectors = cap.sectors - first;
  if (!wholeDisk_ && volumeSectors_) sectors = std::min(sectors, *volumeSectors_);
  return win::ERROR_SUCCESS;
}

// A non-null `in` means a read into it; otherwise `out` is written.
win::DeviceAnswer DiskHandle::sectorIo(std::uint64_t offset, BYTE* in, const BYTE* out, DWORD size) {
  if (size == 0) return {};
  DWORD latency = 0;
  {
    // The lock is checked only here and released before the transfer starts.
    std::lock_guard lock(lockMutex_);
    if (control_ && control_->lockedByOther(lock_.get())) return failed(win::ERROR_ACCESS_DENIED);
  }
  Capacity cap;
  std::uint64_t first = 0, sectors = 0;
  if (DWORD e = extent(cap, first, sectors, latency)) return failed(e, latency);
  // Both the offset and the size must be whole sectors of the current medium.
  if (offset % cap.sectorSize || size % cap.sectorSize) return failed(win::ERROR_INVALID_PARAMETER, latency);
  std::uint64_t lba = offset / cap.sectorSize;
  std::uint64_t count = size / cap.sectorSize;
  // A read at or past the end succeeds with 0 bytes, like end of file; a write there fails.
  if (lba >= sectors) return in ? win::DeviceAnswer{win::ERROR_SUCCESS, 0, latency} : failed(win::ERROR_SECTOR_NOT_FOUND, latency);
  if (count > sectors - lba) {
    if (!in) return failed(win::ERROR_SECTOR_NOT_FOUND, latency);
    // Example: 8 sectors left and 16 asked gives 8 sectors read, and the byte count returned says
    // so.
    count = sectors - lba;  // a read stops at the end
  }
  // Fits: count is at most size / sectorSize, and size is a DWORD.
  auto n = static_cast<std::uint32_t>(count);
  DWORD e = in ? readSectors(first + lba, n, cap.sectorSize, in, latency)
               : writeSectors(first + lba, n, cap.sectorSize, out, latency);
  if (e) return failed(e, latency);
  return {win::ERROR_SUCCESS, static_cast<DWORD>(count * cap.sectorSize), latency};
}

win::DeviceAnswer DiskHandle::read(std::uint64_t offset, BYTE* data, DWORD size, win::DeviceRequest&) {
  return sectorIo(offset, data, nullptr, size);
}

win::DeviceAnswer DiskHandle::write(std::uint64_t offset, const BYTE* data, DWORD size, win::DeviceRequest&) {
  return sectorIo(offset, nullptr, data, size);
}

// The length of the handle's range in bytes, or nothing while the capacity or the volume cannot be
// read.
std::optional<std::uint64_t> DiskHandle::endOffset() {
  DWORD latency = 0;
  Capacity cap;
  std::uint64_t first = 0, sectors = 0;
  if (extent(cap, first, sectors, latency)) return std::nullopt;
  return sectors * cap.sectorSize;
}

win::DeviceAnswer DiskHandle::control(DWORD code, const std::vector<BYTE>& in, BYTE* out, DWORD outSize,
                                      win::DeviceRequest&) {
  switch (code) {
    case win::IOCTL_SCSI_PASS_THROUGH: return passThrough(in, out, outSize);
    case win::IOCTL_SCSI_GET_ADDRESS: {
      if (outSize < sizeof(win::SCSI_ADDRESS)) return failed(win::ERROR_INSUFFICIENT_BUFFER);
      win::SCSI_ADDRESS a{sizeof(win::SCSI_ADDRESS), target_.port, target_.path, target_.target, target_.lun};
      std::memcpy(out, &a, sizeof a);
      return {win::ERROR_SUCCESS, sizeof a, 0};
    }
    case win::IOCTL_DISK_GET_DRIVE_GEOMETRY: return geometry(out, outSize);
    case win::IOCTL_DISK_GET_DRIVE_LAYOUT: return getLayout(out, outSize);
    case win::IOCTL_DISK_SET_DRIVE_LAYOUT: return setLayout(in);
    case win::IOCTL_DISK_DELETE_DRIVE_LAYOUT: return deleteLayout();
    case win::FSCTL_LOCK_VOLUME: return lock();
    case win::FSCTL_UNLOCK_VOLUME: return unlock();
    // Without VolumeControl a dismount simply succeeds.
    case win::FSCTL_DISMOUNT_VOLUME: return {control_ ? control_->dismountVolume() : win::ERROR_SUCCESS, 0, 0};
    default: return failed(win::ERROR_INVALID_FUNCTION);
  }
}

win::DeviceAnswer DiskHandle::passThrough(const std::vector<BYTE>& in, BYTE* out, DWORD outSize) {
  win::SCSI_PASS_THROUGH h;
  if (in.size() < sizeof h || outSize < sizeof h) return failed(win::ERROR_INVALID_PARAMETER);
  std::memcpy(&h, in.data(), sizeof h);
  if (h.Length != sizeof h || h.CdbLength == 0 || h.CdbLength > 16 || h.DataIn > win::SCSI_IOCTL_DATA_UNSPECIFIED ||
      h.DataTransferLength > kMaxPassThroughTransfer)
    return failed(win::ERROR_INVALID_PARAMETER);
  // Unspecified with data is taken as reading: nothing is sent that the
  // caller did not mean to send.
  bool dataIn = h.DataIn != win::SCSI_IOCTL_DATA_OUT;
  // Sums in 64 bits, so an offset plus a length cannot wrap around past the checks.
  std::uint64_t dataEnd = std::uint64_t{h.DataBufferOffset} + h.DataTransferLength;
  std::uint64_t senseEnd = std::uint64_t{h.SenseInfoOffset} + h.SenseInfoLength;
  // The data must lie after the header and inside the output buffer when reading, or inside the
  // input buffer when writing; the sense always goes in the output.
  if (h.DataTransferLength &&
      (h.DataBufferOffset < sizeof h || dataEnd > (dataIn ? outSize : in.size())))
    return failed(win::ERROR_INVALID_PARAMETER);
  if (h.SenseInfoLength && (h.SenseInfoOffset < sizeof h || senseEnd > outSize))
    return failed(win::ERROR_INVALID_PARAMETER);

  ScsiCommand c;
  c.cdb.assign(h.Cdb, h.Cdb + h.CdbLength);
  // TimeOutValue is in seconds; converted to ms, saturating at the 32-bit maximum.
  c.timeoutMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{h.TimeOutValue} * 1000u, 0xFFFFFFFFu));
  if (h.DataTransferLength == 0) {
    c.direction = DataDirection::None;
  } else if (dataIn) {
    c.direction = DataDirection::In;
    c.data.assign(h.DataTransferLength, 0);
  } else {
    c.direction = DataDirection::Out;
    c.data.assign(in.begin() + h.DataBufferOffset, in.begin() + static_cast<std::ptrdiff_t>(dataEnd));
  }
  DWORD latency = 0;
  ScsiOutcome o = run(c, latency);
  // Only a vanished device fails the control itself; a SCSI error comes back as success with the
  // status and sense in the header.
  if (o.deviceGone) return failed(o.hostError ? o.hostError : win::ERROR_DEVICE_NOT_CONNECTED, latency);

  // The buffer comes back as the caller gave it, with the answer in it: as
  // far as the answer reaches, the caller's bytes with the header, the
  // sense and the data over them (beyond the input, zeros).
  std::size_t moved = std::min<std::size_t>(o.transferred, h.DataTransferLength);
  // Sense is returned only with a status other than GOOD, and never longer than the caller's sense
  // area.
  std::size_t sense = std::min<std::size_t>(o.sense.size(), h.SenseInfoLength);
  if (o.status == kScsiGood) sense = 0;
  h.ScsiStatus = o.status;
  h.SenseInfoLength = static_cast<BYTE>(sense);
  h.DataTransferLength = static_cast<DWORD>(moved);
  // The answer length covers the header, then extends to the end of the sense and of any data
  // read, clipped to outSize. Example: sense at 48 with 18 bytes gives at least 66.
  std::size_t returned = sizeof h;
  if (sense) returned = std::max<std::size_t>(returned, h.SenseInfoOffset + sense);
  if (dataIn && moved) returned = std::max<std::size_t>(returned, h.DataBufferOffset + moved);
  returned = std::min<std::size_t>(returned, outSize);
  // Fills [from, to) within the answer with the caller's own input bytes, and zeros past the end
  // of the input.
  auto keep = [&](std::size_t from, std::size_t to) {
    to = std::min(to, returned);
    if (from >= to) return;
    const std::size_t copied = from < in.size() ? std::min(to, in.size()) - from : 0;
    if (copied) std::memcpy(out + from, in.data() + from, copied);
    if (from + copied < to) std::memset(out + from + copied, 0, to - from - copied);
  };
  auto put = [&](std::size_t at, const void* bytes, std::size_t n) {
    if (at < returned) std::memcpy(out + at, bytes, std::min(n, returned - at));
  };
  // The data area is left out of keep because put fills it with what the device returned.
  const bool data = dataIn && moved;
  keep(0, data ? h.DataBufferOffset : returned);
  if (data) keep(std::size_t{h.DataBufferOffset} + moved, returned);
  // The header, sense and data are written after keep so they lie over the caller's bytes.
  put(0, &h, sizeof h);
  if (sense) put(h.SenseInfoOffset, o.sense.data(), sense);
  if (data) put(h.DataBufferOffset, c.data.data(), moved);
  return {win::ERROR_SUCCESS, static_cast<DWORD>(returned), latency};
}

// The geometry comes from GeometryOf over the sector count; the medium is always reported
// removable.
win::DeviceAnswer DiskHandle::geometry(BYTE* out, DWORD outSize) {
  if (outSize < sizeof(win::DISK_GEOMETRY)) return failed(win::ERROR_INSUFFICIENT_BUFFER);
  DWORD latency = 0;
  Capacity cap;
  if (DWORD e = capacity(cap, latency)) return failed(e, latency);
  DiskGeometry g = GeometryOf(cap.sectors);
  win::DISK_GEOMETRY d{static_cast<win::LONGLONG>(g.cylinders), win::RemovableMedia, g.heads, g.sectorsPerTrack,
                       cap.sectorSize};
  std::memcpy(out, &d, sizeof d);
  return {win::ERROR_SUCCESS, sizeof d, latency};
}

// Laid out as a partition count of 4 at 0, the disk signature (boot record bytes 440-443) at 4,
// and four entries from 8. Empty entries stay zero. Numbers count only the used ones, so a lone
// fourth entry is partition 1.
win::DeviceAnswer DiskHandle::getLayout(BYTE* out, DWORD outSize) {
  constexpr DWORD kSize = 8 + 4 * sizeof(win::PARTITION_INFORMATION);
  if (outSize < kSize) return failed(win::ERROR_INSUFFICIENT_BUFFER);
  DWORD latency = 0;
  Capacity cap;
  if (DWORD e = capacity(cap, latency)) return failed(e, latency);
  if (cap.sectorSize < 512) return failed(win::ERROR_NOT_SUPPORTED, latency);
  std::vector<BYTE> mbr(cap.sectorSize);
  if (DWORD e = readSectors(0, 1, cap.sectorSize, mbr.data(), latency)) return failed(e, latency);
  std::vector<BYTE> layout(kSize, 0);
  WriteLittle(layout.data(), 4, 4);
  // Without the 0x55AA mark the answer still says 4 partitions, all zero.
  bool valid = mbr[510] == 0x55 && mbr[511] == 0xAA;
  if (valid) std::memcpy(layout.data() + 4, mbr.data() + 440, 4);
  DWORD number = 0;
  for (int i = 0; valid && i < 4; ++i) {
    const BYTE* e = mbr.data() + 446 + 16 * i;
    if (e[4] == 0) continue;
    win::PARTITION_INFORMATION p{};
    p.StartingOffset = static_cast<win::LONGLONG>(std::uint64_t{ReadLittle32(e + 8)} * cap.sectorSize);
    p.PartitionLength = static_cast<win::LONGLONG>(std::uint64_t{ReadLittle32(e + 12)} * cap.sectorSize);
    p.HiddenSectors = ReadLittle32(e + 8);
    p.PartitionNumber = ++number;
    p.PartitionType = e[4];
    p.BootIndicator = e[0] == 0x80;
    p.RecognizedPartition = 1;
    std::memcpy(layout.data() + 8 + i * sizeof p, &p, sizeof p);
  }
  std::memcpy(out, layout.data(), kSize);
  return {win::ERROR_SUCCESS, kSize, latency};
}

// Only entries with RewritePartition set are changed, by position. Type 0 clears an entry, and
// entries beyond `count` are kept. An invalid entry aborts before anything is written.
win::DeviceAnswer DiskHandle::setLayout(const std::vector<BYTE>& in) {
  if (!(access() & win::GENERIC_WRITE)) return failed(win::ERROR_ACCESS_DENIED);
  if (in.size() < 8) return failed(win::ERROR_INVALID_PARAMETER);
  std::uint32_t count = ReadLittle32(in.data());
  if (count > 4 || in.size() < 8 + std::size_t{count} * sizeof(win::PARTITION_INFORMATION))
    return failed(win::ERROR_INVALID_PARAMETER);
  DWORD latency = 0;
  Capacity cap;
  if (DWORD e = capacity(cap, latency)) return failed(e, latency);
  if (cap.sectorSize < 512) return failed(win::ERROR_NOT_SUPPORTED, latency);
  std::vector<BYTE> mbr(cap.sectorSize);
  if (DWORD e = readSectors(0, 1, cap.sectorSize, mbr.data(), latency)) return failed(e, latency);
  DiskGeometry g = GeometryOf(cap.sectors);
  for (std::uint32_t i = 0; i < count; ++i) {
    win::PARTITION_INFORMATION p;
    std::memcpy(&p, in.data() + 8 + i * sizeof p, sizeof p);
    if (!p.RewritePartition) continue;
    BYTE* e = mbr.data() + 446 + 16 * i;
    std::memset(e, 0, 16);
    if (p.PartitionType == 0) continue;
    if (p.StartingOffset < 0 || p.PartitionLength <= 0) return failed(win::ERROR_INVALID_PARAMETER, latency);
    auto start = static_cast<std::uint64_t>(p.StartingOffset), length = static_cast<std::uint64_t>(p.PartitionLength);
    if (start % cap.sectorSize || length % cap.sectorSize) return failed(win::ERROR_INVALID_PARAMETER, latency);
    std::uint64_t first = start / cap.sectorSize, sectors = length / cap.sectorSize;
    // A boot record holds 32-bit sector numbers, so the partition must end below that limit.
    if (first >= cap.sectors || sectors > cap.sectors - first || first + sectors > 0xFFFFFFFFu)
      return failed(win::ERROR_INVALID_PARAMETER, latency);
    e[0] = p.BootIndicator ? 0x80 : 0x00;
    // CHS fields use the same GeometryOf geometry that the geometry control reports.
    PackChs(g, first, e + 1);
    e[4] = p.PartitionType;
    PackChs(g, first + sectors - 1, e + 5);
    WriteLittle(e + 8, 4, first);
    WriteLittle(e + 12, 4, sectors);
  }
  std::memcpy(mbr.data() + 440, in.data() + 4, 4);
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  if (DWORD e = writeSectors(0, 1, cap.sectorSize, mbr.data(), latency)) return failed(e, latency);
  // The new table is already written; only the announcement's result becomes the control's error.
  return {announceLayout(), 0, latency};
}

win::DeviceAnswer DiskHandle::deleteLayout() {
  if (!(access() & win::GENERIC_WRITE)) return failed(win::ERROR_ACCESS_DENIED);
  DWORD latency = 0;
  Capacity cap;
  if (DWORD e = capacity(cap, latency)) return failed(e, latency);
  if (cap.sectorSize < 512) return failed(win::ERROR_NOT_SUPPORTED, latency);
  std::vector<BYTE> mbr(cap.sectorSize);
  if (DWORD e = readSectors(0, 1, cap.sectorSize, mbr.data(), latency)) return failed(e, latency);
  // Clears the signature, the four entries and the 0x55AA mark; the boot code before byte 440 and
  // anything past byte 511 are kept.
  std::memset(mbr.data() + 440, 0, 512 - 440);
  if (DWORD e = writeSectors(0, 1, cap.sectorSize, mbr.data(), latency)) return failed(e, latency);
  return {announceLayout(), 0, latency};
}

// Passes this handle's lock, or null, along with the change.
DWORD DiskHandle::announceLayout() {
  if (!control_) return win::ERROR_SUCCESS;
  std::lock_guard guard(lockMutex_);
  return control_->partitionTableChanged(lock_.get());
}

// Locking twice succeeds. Without VolumeControl only the flag is set, so that unlock succeeds;
// reads and writes of other handles are not refused then.
win::DeviceAnswer DiskHandle::lock() {
  std::lock_guard guard(lockMutex_);
  if (lock_ || lockedWithoutControl_) return {};
  if (!control_) {
    lockedWithoutControl_ = true;
    return {};
  }
  DWORD error = win::ERROR_ACCESS_DENIED;
  lock_ = control_->lockVolume(error);
  return lock_ ? win::DeviceAnswer{} : failed(error);
}

// Fails with ERROR_NOT_LOCKED when this handle holds no lock.
win::DeviceAnswer DiskHandle::unlock() {
  std::lock_guard guard(lockMutex_);
  if (!lock_ && !lockedWithoutControl_) return failed(ERROR_NOT_LOCKED);
  // A volume that did not come back stays locked: the caller's next unlock
  // tries again.
  if (DWORD error = lock_ ? lock_->release() : win::ERROR_SUCCESS) return failed(error);
  lock_.reset();
  lockedWithoutControl_ = false;
  return {};
}

// Drops the lock object without calling release, so no error of its release can be reported.
void DiskHandle::closed() {
  std::lock_guard guard(lockMutex_);
  lock_.reset();
}

}  // namespace devices
