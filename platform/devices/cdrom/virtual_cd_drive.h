// The virtual CD drive of a simulated machine, over its folder
// (cd_drive_description.h) and the disc file in its tray
// (disc_description.h). An MMC target:
//
//   12 INQUIRY              CD-ROM (type 5), removable
//   00 TEST UNIT READY      ready; 02/04/01 becoming ready (knob not-ready);
//                           02/3A/01 no disc, tray closed; 02/3A/02 tray open
//   43 READ TOC             format 0: the tracks from the starting track on
//                           and the lead-out (0xAA), LBA or MSF addresses
//   A5 PLAY AUDIO(12)       plays from the start for the length (sectors)
//   4B PAUSE/RESUME         byte 8 bit 0: 1 resume, 0 pause
//   1B START STOP UNIT      LoEj with Start loads (closes the tray), LoEj
//                           alone ejects (refused 05/53/02 while locked);
//                           without LoEj, Start 0 stops play
//   42 READ SUB-CHANNEL     format 1, current position: the audio status
//                           (0x11 playing, 0x12 paused, 0x13 completed,
//                           0x14 stopped by error, 0x15 none) and the
//                           absolute and track-relative addresses, which
//                           advance on the machine's clock while playing
//   1E PREVENT ALLOW MEDIUM REMOVAL   byte 4 bit 0 locks the tray
//   BE READ CD              2352-byte sectors of audio (any sector type,
//                           or CD-DA only; a data track's sectors are
//                           refused for CD-DA and read as zeros otherwise)
//
// Medium commands without a disc answer 02/3A; other opcodes 05/20.
// The knobs (jitter, read errors, delay) act on READ CD and every command.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "platform/devices/cdrom/cd_drive_description.h"
#include "platform/devices/cdrom/disc_audio.h"
#include "platform/devices/scsi_target.h"

namespace devices {

class VirtualCdDrive : public ScsiTarget {
 public:
  // The one object of this process for a drive folder.
  static std::shared_ptr<VirtualCdDrive> At(const std::string& folder);

  explicit VirtualCdDrive(std::string folder);

  ScsiOutcome execute(ScsiCommand& command) override;

  const std::string& folder() const { return folder_; }
  CdDriveDescription description();
  // The disc in the closed tray, or nothing.
  std::optional<DiscDescription> disc();

  // Changes the state (read fresh under the drive's lock, written back
  // after `change`); false when it cannot be read or written.
  bool update(const std::function<void(CdDriveDescription&)>& change);
  // What the tray buttons do: eject opens the tray whatever the lock
  // (the person at the machine pulls the disc), load closes it.
  bool eject();
  bool load();

 private:
  void refresh();
  bool modify(const std::function<void(CdDriveDescription&)>& change);
  bool mediumPresent() const;
  ScsiOutcome notReadyOutcome() const;
  // The play position now (LBA) and the audio status byte.
  std::uint32_t playPosition(std::uint8_t& status) const;
  const DiscTrack* trackHolding(std::uint32_t lba) const;
  std::int32_t nextJitter(std::uint32_t lba, std::uint32_t count);

  ScsiOutcome dispatch(ScsiCommand& c);
  ScsiOutcome inquiry(ScsiCommand& c);
  ScsiOutcome readToc(ScsiCommand& c);
  ScsiOutcome playAudio(ScsiCommand& c);
  ScsiOutcome pauseResume(ScsiCommand& c);
  ScsiOutcome startStop(ScsiCommand& c);
  ScsiOutcome readSubChannel(ScsiCommand& c);
  ScsiOutcome preventAllow(ScsiCommand& c);
  ScsiOutcome readCd(ScsiCommand& c);

  std::string folder_;
  std::mutex mutex_;
  CdDriveDescription d_;
  bool loaded_ = false;
  long long stampSec_ = -1, stampNsec_ = -1, stampSize_ = -1, stampInode_ = -1;
  std::string discFile_;  // the file disc_ and audio_ were read from
  std::optional<DiscDescription> disc_;
  std::unique_ptr<DiscAudio> audio_;
  std::uint64_t reads_ = 0;  // READ CD commands so far, for the jitter
};

// Host clock in ms over the machine's time scale: how much machine time
// separates two host instants.
std::int64_t MachineMsBetween(std::int64_t hostFrom, std::int64_t hostTo);

}  // namespace devices
