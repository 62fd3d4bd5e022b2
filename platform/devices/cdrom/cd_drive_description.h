// The virtual CD drive as its folder keeps it (devices/cdromN/ of the
// machine):
//
//   device.ini   the drive's state, plain text:
//     [Device]   Kind=cdrom, Vendor, Product, Revision (INQUIRY),
//                Letter (its drive letter), Disc (the disc file in the
//                tray, absolute; empty: no disc), Tray=closed|open,
//                Locked=0|1 (PREVENT MEDIUM REMOVAL)
//     [Play]     analogue play: State=idle|playing|paused|stopped|error,
//                Start and End (LBA, End excluded), StartedAt (host clock
//                in ms when play began from Start, shifted on pause),
//                PausedAt (LBA where a pause held it)
//     [Volume]   the drive letter's volume (platform/sim/device_volumes.h)
//     [Knobs]    the fault knobs:
//       jitter N          each READ CD lands N stereo samples early or late
//                         at most (a varying shift, whole samples); a read
//                         that starts on a track's first sector or ends at
//                         the lead-out lands exactly, as a drive finds both
//                         by their marks
//       read-errors LIST  READ CD of any of these sectors ("1200,1300-1310")
//                         fails with a medium error; "off" clears it
//       delay-ms MS       every command takes MS of machine time
//       not-ready 0|1     TEST UNIT READY answers "becoming ready"
//   volume/      the empty folder the drive letter shows
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devices {

enum class CdPlayState { Idle, Playing, Paused, Stopped, Error };

struct CdKnobs {
  std::uint32_t jitter = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> readErrors;  // inclusive ranges
  std::uint32_t delayMs = 0;
  bool notReady = false;
};

struct CdDriveDescription {
  std::string vendor = "KL570VRT";
  std::string product = "CD-ROM DRIVE";
  std::string revision = "1.00";
  char letter = 0;
  std::string disc;
  bool trayOpen = false;
  bool locked = false;
  CdPlayState play = CdPlayState::Idle;
  std::uint32_t playStart = 0, playEnd = 0, pausedAt = 0;
  std::int64_t startedAt = 0;
  CdKnobs knobs;
};

constexpr const char* kCdVolumeFolder = "volume";

bool ReadCdDriveDescription(const std::string& folder, CdDriveDescription& out, std::string* error = nullptr);
// Through a temporary file, so that a reader sees the old or the new one.
bool WriteCdDriveDescription(const std::string& folder, const CdDriveDescription& d);

// The knob names (`kl570 vcd set`), and setting one from its text; false
// with a message for an unknown knob or a value it does not take.
const std::vector<std::string>& CdKnobNames();
bool SetCdKnob(CdKnobs& knobs, const std::string& name, const std::string& value, std::string* error);
std::vector<std::pair<std::string, std::string>> CdKnobValues(const CdKnobs& knobs);

}  // namespace devices
