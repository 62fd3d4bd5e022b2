// The vendor commands C0 (answers data) and C1 (changes the player) over
// the logical media table.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/devices/big_endian.h"
#include "platform/devices/drive_image.h"
#include "platform/devices/scsi_sense.h"
#include "platform/devices/player/virtual_player.h"

namespace devices {
namespace {

constexpr std::uint32_t kSystemSectorSize = 2048;
constexpr std::uint32_t kDataSectorSize = 512;
constexpr std::uint32_t kEraseBlockBytes = 131072;

// Copies at most the caller's buffer, and only for data-in commands; a data-out command or an
// empty buffer transfers 0 bytes. An 8-byte capacity asked with a 2-byte buffer hands back only
// its two high bytes.
ScsiOutcome answer(ScsiCommand& c, const std::uint8_t* bytes, std::size_t size) {
  std::size_t n = c.direction == DataDirection::In ? std::min(size, c.data.size()) : 0;
  if (n) std::memcpy(c.data.data(), bytes, n);
  ScsiOutcome o;
  o.transferred = n;
  return o;
}

// Writes the value big-endian into the first width bytes of an 8-byte buffer, so width must not
// exceed 8.
ScsiOutcome answerNumber(ScsiCommand& c, std::size_t width, std::uint64_t value) {
  std::uint8_t b[8] = {};
  WriteBigEndian(b, width, value);
  return answer(c, b, width);
}

// A text answer of the caller's length, zero-padded.
ScsiOutcome answerText(ScsiCommand& c, const std::string& text) {
  // Sizes the buffer to the larger of the two lengths so the copy of the text fits, then answers
  // exactly the caller's length. A longer text is cut off, and a shorter one is zero-padded:
  // "ORNEX KL570 FLASH" in 32 bytes ends with 15 zeros.
  std::vector<std::uint8_t> b(std::max(c.data.size(), text.size()), 0);
  std::memcpy(b.data(), text.data(), text.size());
  return answer(c, b.data(), c.data.size());
}

// Answers 48 bytes with major, minor and revision as 2-byte big-endian values in the first six
// bytes and zeros after them, so 1.2.3 reads 00 01 00 02 00 03.
ScsiOutcome answerVersion(ScsiCommand& c, const DriveVersion& v) {
  std::uint8_t b[48] = {};
  WriteBigEndian(b, 2, v.major);
  WriteBigEndian(b + 2, 2, v.minor);
  WriteBigEndian(b + 4, 2, v.revision);
  return answer(c, b, sizeof b);
}

// The data type wins over the tag; a system tag outside the four known ones is named "SYSTEM".
const char* driveName(const LogicalDrive& d) {
  if (d.type == kDataDriveType) return "DATA";
  switch (d.tag) {
    case 0x50: return "BOOTMANAGER";
    case 0x01: return "USBMSC";
    case 0x00: return "PLAYER";
    case 0x02: return "RESOURCE";
    default: return "SYSTEM";
  }
}

// Rounds up to a whole unit, for example roundUp(10000, 2048) = 10240.
std::uint64_t roundUp(std::uint64_t v, std::uint64_t unit) { return (v + unit - 1) / unit * unit; }

}  // namespace

ScsiOutcome VirtualPlayer::vendorCommand(ScsiCommand& c, const std::uint8_t* cdb) {
  const PlayerKnobs& k = d_.knobs;
  // The vendor-sense knob is checked before the opcode is looked at, so it refuses C0 and C1
  // alike. When it is limited to one sub-command, only a CDB byte 1 equal to it is refused.
  if (k.vendorSense && (!k.vendorSenseCommand || *k.vendorSenseCommand == cdb[1]))
    return CheckCondition(VendorSense(*k.vendorSense));
  // Any opcode other than C0 falls through to the C1 sub-commands below.
  if (cdb[0] == 0xC0) {
    switch (cdb[1]) {
      case 0x30: return answerNumber(c, 2, d_.chipRevision);
      case 0x02: return mediaInfo(c, cdb[2]);
      case 0x05: return logicalTable(c, cdb[2]);
      case 0x12: return driveInfo(c, cdb[2], cdb[3]);
      case 0x13: return driveSectors(c, cdb, false);
      default: return IllegalRequest(kAscInvalidFieldInCdb);
    }
  }
  switch (cdb[1]) {
    case 0x06: return allocate(c, cdb[2]);
    case 0x07: return eraseMedia();
    case 0x20: return setDriveInfo(cdb[2], cdb[3], cdb + 4);
    case 0x2F: return eraseDrive(cdb[2]);
    case 0x23: return driveSectors(c, cdb, true);
    default: return IllegalRequest(kAscInvalidFieldInCdb);
  }
}

ScsiOutcome VirtualPlayer::mediaInfo(ScsiCommand& c, std::uint8_t type) {
  switch (type) {
    // Type 0 is the number of logical drives, which is 0 after the media is erased.
    case 0: return answerNumber(c, 2, d_.drives.size());
    case 1: return answerNumber(c, 8, d_.capacity);
    case 5: return answerNumber(c, 1, 1);
    case 6: return answerNumber(c, 4, kEraseBlockBytes);
    case 7: return answerNumber(c, 2, kSystemSectorSize);
    case 8: return answerText(c, d_.vendor + " " + d_.product + " FLASH");
    case 9: return answerNumber(c, 1, d_.knobs.mediaUnusable ? 0 : 1);
    default: return IllegalRequest(kAscInvalidFieldInCdb);
  }
}

ScsiOutcome VirtualPlayer::logicalTable(ScsiCommand& c, std::uint8_t capacity) {
  if (d_.knobs.tableUnreadable) return CheckCondition(VendorSense(kVendorTableUnreadable));
  // The entries are capped at the count the caller has room for, but the 2-byte header always
  // holds the full count. With 5 drives and room for 2, the answer is 2 + 2 × 11 = 24 bytes and
  // its header says 5.
  std::size_t entries = std::min<std::size_t>(d_.drives.size(), capacity);
  std::vector<std::uint8_t> b(2 + 11 * entries, 0);
  WriteBigEndian(b.data(), 2, d_.drives.size());
  for (std::size_t i = 0; i < entries; ++i) {
    std::uint8_t* e = b.data() + 2 + 11 * i;
    e[0] = d_.drives[i].number;
    e[1] = d_.drives[i].type;
    e[2] = d_.drives[i].tag;
    WriteBigEndian(e + 3, 8, d_.drives[i].size);
  }
  return answer(c, b.data(), b.size());
}

ScsiOutcome VirtualPlayer::allocate(ScsiCommand& c, std::uint8_t count) {
  // The count is checked first, then the payload, and only then whether a table already exists.
  if (count == 0 || count > kMaxLogicalDrives) return CheckCondition(VendorSense(kVendorBadAllocation));
  // The entries are 10 bytes apart (type, tag, size); the payload may be longer.
  if (c.direction != DataDirection::Out || c.data.size() < 10u * count)
    return IllegalRequest(kAscInvalidFieldInCdb);
  if (!d_.drives.empty()) return CheckCondition(VendorSense(kVendorAlreadyAllocated));
  std::vector<LogicalDrive> drives;
  std::uint64_t systemBytes = 0;
  int dataDrives = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = c.data.data() + 10 * i;
    LogicalDrive d;
    d.number = static_cast<std::uint8_t>(i);
    d.type = e[0];
    d.tag = e[1];
    std::uint64_t wanted = ReadBigEndian(e + 2, 8);
    if (d.type == kDataDriveType) {
      ++dataDrives;
      d.sectorSize = kDataSectorSize;
      d.size = wanted;  // settled below, when the system drives are known
    } else if (d.type == kSystemDriveType) {
      d.sectorSize = kSystemSectorSize;
      // A single system drive is checked against the capacity before rounding; the sum of all of
      // them is checked after the loop.
      if (wanted > d_.capacity) return CheckCondition(VendorSense(kVendorAllocationTooLarge));
      // Rounds up to whole 2048-byte sectors, with at least one sector: 5000 becomes 6144, and 0
      // becomes 2048.
      d.size = std::max<std::uint64_t>(roundUp(wanted, kSystemSectorSize), kSystemSectorSize);
      systemBytes += d.size;
    } else {
      return CheckCondition(VendorSense(kVendorBadAllocation));
    }
    d.file = "drive" + std::to_string(i) + ".img";
    drives.push_back(d);
  }
  // The data drive's size can only be settled once every system size is known, hence the second
  // pass.
  if (dataDrives > 1) return CheckCondition(VendorSense(kVendorBadAllocation));
  if (systemBytes > d_.capacity) return CheckCondition(VendorSense(kVendorAllocationTooLarge));
  // What the system drives leave over, rounded down to 512-byte sectors. The data drive takes all
  // of it, so its requested size acts as a minimum; a request of 0 passes unless nothing is left.
  std::uint64_t rest = (d_.capacity - systemBytes) / kDataSectorSize * kDataSectorSize;
  for (LogicalDrive& d : drives) {
    if (d.type != kDataDriveType) continue;
    if (d.size > rest || rest == 0) return CheckCondition(VendorSense(kVendorAllocationTooLarge));
    d.size = rest;
  }
  // Each image is created before the description changes, so a failure here leaves the description
  // as it was.
  for (const LogicalDrive& d : drives)
    if (!CreateBlankImage(imagePath(d), d.size)) return CheckCondition(FixedSense(kSenseMediumError, kAscWriteError, 0));
  modify([&](PlayerDescription& d) { d.drives = drives; });
  emptyDataFolder();
  return {};
}

ScsiOutcome VirtualPlayer::eraseMedia() {
  // The old list is copied because modify clears it, and the image paths to remove come from it.
  std::vector<LogicalDrive> old = d_.drives;
  // Erasing the media rewrites the table: a damaged one reads again.
  modify([](PlayerDescription& d) {
    d.drives.clear();
    d.knobs.tableUnreadable = false;
  });
  std::error_code ec;
  // Open images are forgotten before their files are removed.
  ForgetOpenImages(folder_);
  for (const LogicalDrive& d : old) std::filesystem::remove(imagePath(d), ec);
  emptyDataFolder();
  return {};
}

ScsiOutcome VirtualPlayer::driveInfo(ScsiCommand& c, std::uint8_t number, std::uint8_t type) {
  // Types 0 to 10 are numbers or versions; 11, the default case of the switch below, answers the
  // drive's name.
  if (type > 11) return IllegalRequest(kAscInvalidFieldInCdb);
  const LogicalDrive* d = DriveNumbered(d_, number);
  if (!d) return CheckCondition(VendorSense(kVendorNoSuchDrive));
  // The offset is the sum of the sizes of the drives before this one in table order. In a fresh
  // player, drive 1 sits at 131072, right after the boot manager.
  std::uint64_t offset = 0;
  for (const LogicalDrive& other : d_.drives) {
    if (&other == d) break;
    offset += other.size;
  }
  switch (type) {
    case 0: return answerNumber(c, 4, d->sectorSize);
    // The sector count is capped so that it fits the 4-byte answer.
    case 1: return answerNumber(c, 4, std::min<std::uint64_t>(d->size / d->sectorSize, 0xFFFFFFFFu));
    case 2: return answerNumber(c, 8, d->size);
    // The erase block expressed in the drive's own sectors: 131072 / 2048 = 64 for a system drive,
    // and 131072 / 512 = 256 for the data drive.
    case 3: return answerNumber(c, 4, kEraseBlockBytes / d->sectorSize);
    case 4: return answerNumber(c, 8, offset);
    // The type goes in the top byte and the tag in the next one, with the low 16 bits zero; type 1
    // with tag 0x50 gives 0x01500000.
    case 5: return answerNumber(c, 4, (std::uint32_t{d->type} << 24) | (std::uint32_t{d->tag} << 16));
    case 6: return answerNumber(c, 1, d->type);
    case 7: return answerVersion(c, d->componentVersion);
    case 8: return answerVersion(c, d->productVersion);
    case 9: return answerNumber(c, 1, d->tag);
    case 10: return answerNumber(c, 2, d->number);
    default: return answerText(c, driveName(*d));
  }
}

ScsiOutcome VirtualPlayer::setDriveInfo(std::uint8_t number, std::uint8_t type, const std::uint8_t* value) {
  if (type != 7 && type != 8) return IllegalRequest(kAscInvalidFieldInCdb);
  if (!DriveNumbered(d_, number)) return CheckCondition(VendorSense(kVendorNoSuchDrive));
  // With stamp-lost set, the command is answered as good but nothing is recorded.
  if (d_.knobs.stampLost) return {};
  // The version comes from CDB bytes 4 to 9 as three 2-byte big-endian values.
  DriveVersion v{static_cast<std::uint16_t>(ReadBigEndian(value, 2)), static_cast<std::uint16_t>(ReadBigEndian(value + 2, 2)),
                 static_cast<std::uint16_t>(ReadBigEndian(value + 4, 2))};
  // Written into the description with the next other command (execute).
  unwrittenStamps_.push_back({number, type, v});
  return {};
}

ScsiOutcome VirtualPlayer::eraseDrive(std::uint8_t number) {
  const LogicalDrive* d = DriveNumbered(d_, number);
  if (!d) return CheckCondition(VendorSense(kVendorNoSuchDrive));
  // The erase writes a new blank image of the same size; only erasing the data drive also empties
  // the data folder.
  if (!CreateBlankImage(imagePath(*d), d->size)) return CheckCondition(FixedSense(kSenseMediumError, kAscWriteError, 0));
  if (d->type == kDataDriveType) emptyDataFolder();
  return {};
}

ScsiOutcome VirtualPlayer::driveSectors(ScsiCommand& c, const std::uint8_t* cdb, bool write) {
  const LogicalDrive* d = DriveNumbered(d_, cdb[2]);
  if (!d) return CheckCondition(VendorSense(kVendorNoSuchDrive));
  // CDB byte 2 is the drive, bytes 3 to 10 the first sector (8 bytes) and bytes 11 to 14 the
  // sector count (4 bytes). The read or write gets a copy of the table entry.
  LogicalDrive drive = *d;
  std::uint64_t first = ReadBigEndian(cdb + 3, 8);
  std::uint64_t count = ReadBigEndian(cdb + 11, 4);
  return write ? writeSectors(c, drive, first, count) : readSectors(c, drive, first, count);
}

}  // namespace devices
