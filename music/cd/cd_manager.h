// The one door to the CD drives: an ASPI for Win32 manager loaded at run
// time (cd2000.dll / cd98.dll, else Scalink.dll), the drives it reaches,
// the active drive's table of contents, analogue play and jitter-corrected
// digital extraction. Every operation answers a result code of
// cd_result_codes.h; when the module did not load, every call behaves as
// if there were no drive.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "music/cd/cd_drive.h"
#include "music/cd/cd_toc.h"
#include "platform/win/modules.h"

namespace virelo {

// Fixed for every drive.
constexpr int kSectorsPerRead = 26;
constexpr int kOverlapSectors = 7;
constexpr int kCompareSectors = 1;
constexpr std::uint32_t kCdSectorSize = 2352;
constexpr win::DWORD kScsiWaitMs = 10000;

// What the last command left.
struct ScsiResult {
  int status = 0;  // the ASPI status byte (1 = completed without error)
  std::uint8_t senseKey = 0, asc = 0, ascq = 0;
  std::uint8_t hostStatus = 0, targetStatus = 0;
};

struct OverlapMatch {
  std::size_t offset = 0;  // where the fresh data begins in the chunk
  bool matched = true;
  int jitterPosition = 50;  // percent of the window
};
// The overlap match of a chunk of `length` bytes against the one-sector
// pattern; see readChunk.
OverlapMatch MatchOverlap(const std::uint8_t* pattern, const std::uint8_t* chunk, std::size_t length);

class CdManager {
 public:
  CdManager() = default;
  ~CdManager();
  CdManager(const CdManager&) = delete;
  CdManager& operator=(const CdManager&) = delete;

  int initCd();
  void closeCd();
  bool loaded() const { return loaded_; }
  int adapterCount() const { return adapters_; }

  int driveCount() const { return loaded_ ? static_cast<int>(drives_.size()) : 0; }
  const std::vector<CdDrive>& drives() const { return drives_; }
  int setActiveDrive(int index);
  int activeDrive() const { return active_; }

  int unitReady();
  int readToc();
  int tocEntryCount() const { return toc_.empty() ? 0 : static_cast<int>(toc_.size()) - 1; }
  // The entry (0..count, count = the lead-out); false outside.
  bool tocEntry(int i, CdTocEntry& out) const;
  const std::vector<CdTocEntry>& toc() const { return toc_; }

  int playTrack(int track);
  int playRange(std::uint32_t first, std::uint32_t end);
  int pauseAudio(bool pause);
  int stopAudio();
  // The audio status byte, 0 when it cannot be read.
  int audioStatus();
  int playPosition(std::uint32_t& relative, std::uint32_t& absolute);
  int lockTray(bool lock);

  // Extraction (one at a time): returns the chunk buffer size in bytes.
  std::size_t openExtraction(std::int64_t first, std::int64_t end);
  // Fills `destination` (at least the chunk buffer size) and `length`;
  // 0, 3 (jitter error, data delivered) or 4 (done).
  int readChunk(std::uint8_t* destination, std::size_t& length);
  void closeExtraction();
  int extractionPercent() const { return percent_ > 99 ? 99 : percent_; }
  int peakValue() const { return peak_; }
  int jitterErrorCount() const { return jitterErrors_; }
  int jitterPosition() const { return jitterPosition_; }
  void extractionPosition(std::int64_t& current, std::int64_t& freshStart) const;

  const ScsiResult& lastResult() const { return last_; }
  // Reads `count` sectors of audio at `lba` into a zeroed buffer; the
  // status (1 = read).
  int readAudio(std::uint32_t lba, int count, std::uint8_t* buffer);

  // One command to the active drive (no LUN bits added); the ASPI status.
  int execute(const std::vector<std::uint8_t>& cdb, std::uint8_t* data, std::uint32_t length, bool dataIn);

 private:
  int loadManager();
  int findDrives();
  int executeOn(const CdDrive& drive, const std::vector<std::uint8_t>& cdb, std::uint8_t* data, std::uint32_t length,
                bool dataIn);
  std::uint8_t lunBits() const;

  using SupportInfo = win::DWORD (*)();
  using SendCommand = win::DWORD (*)(void*);
  win::HMODULE module_ = nullptr;
  SupportInfo supportInfo_ = nullptr;
  SendCommand sendCommand_ = nullptr;
  bool loaded_ = false;
  int adapters_ = 0;
  std::vector<CdDrive> drives_;
  int active_ = 0;
  std::vector<CdTocEntry> toc_;
  ScsiResult last_;
  std::mutex commandMutex_;  // the playback poll and the extraction worker share the drive

  // The extraction.
  bool extractionOpen_ = false;
  std::int64_t first_ = 0, end_ = 0, current_ = 0, remaining_ = 0, remainingBytes_ = 0, freshStart_ = 0;
  std::vector<std::uint8_t> chunk_, compare_;
  int percent_ = 0, peak_ = 0, jitterErrors_ = 0, jitterPosition_ = 50;
  bool firstChunk_ = true;
  bool resync_ = false;
};

}  // namespace virelo
