// Result codes of the CD module's operations and the unit-ready results.
#pragma once

namespace virelo {

constexpr int kCdOk = 0;
constexpr int kCdError = 1;
constexpr int kCdJitterError = 3;     // data delivered
constexpr int kCdExtractionDone = 4;
constexpr int kCdOutOfMemory = 7;
constexpr int kCdNoDrives = 8;
constexpr int kCdNoAspi9x = 9;        // no manager (95/98/ME), or one without an entry point
constexpr int kCdAspiError = 11;
constexpr int kCdNoAspiNt = 12;       // no manager (NT family)

constexpr int kUnitReady = 0;
constexpr int kUnitNotReady = 1;
constexpr int kUnitTrayOpen = 2;
constexpr int kUnitNoDisc = 3;

// The audio status byte of READ SUB-CHANNEL.
constexpr int kAudioPlaying = 0x11;
constexpr int kAudioPaused = 0x12;
constexpr int kAudioCompleted = 0x13;
constexpr int kAudioStoppedByError = 0x14;
constexpr int kAudioNoStatus = 0x15;

// The diagnostic text of an ASPI status byte.
const char* AspiStatusText(int status);

}  // namespace virelo
