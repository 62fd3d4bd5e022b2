/*
 * Loads an ASPI manager module by trying names and folders in turn, scans every adapter, target
 * and LUN for CD-ROM or WORM devices, and sends SCSI commands to the active drive. initCd must
 * succeed before the drive commands, which check loaded_. Every public command goes through
 * execute, which serialises on commandMutex_ and calls executeOn. executeOn moves data through a
 * private buffer, waits on an event with a timeout, and aborts on timeout. A request the manager
 * still holds is parked rather than freed. Each command overwrites last_ with its status and
 * sense.
 */
#include "music/cd/cd_manager.h"

#include <cstring>
#include <memory>

#include "aspi/aspi_srb.h"
#include "music/cd/cd_result_codes.h"
#include "platform/win/ansi_text.h"
#include "platform/win/files.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

// Placed in SRB_DeviceType before the query, so an answer that leaves it unfilled can be detected.
constexpr std::uint8_t kUnknownDeviceType = 0xFF;
constexpr int kMaxTargets = 12;
constexpr int kMaxLuns = 8;

// One request in flight: the SRB and a private copy of its data, so that
// a request the manager never gives back cannot write into the caller's
// memory. Such a request is kept, never freed.
struct PendingRequest {
  win::SRB_ExecSCSICmd srb{};
  std::vector<std::uint8_t> data;
};

// Heap-allocated and never destroyed, so parked requests stay valid even during static
// destruction.
std::mutex& lostMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}
std::vector<std::unique_ptr<PendingRequest>>& lostRequests() {
  static auto& lost = *new std::vector<std::unique_ptr<PendingRequest>>;
  return lost;
}

// Trailing separators go so that appending "\\Scalink.dll" gives one separator: "C:\\WIN\\"
// becomes "C:\\WIN".
std::string folderOf(const char* text, unsigned length) {
  std::string folder(text, length);
  while (win::EndsWithPathSeparator(folder)) folder.pop_back();
  return folder;
}

}  // namespace

CdManager::~CdManager() { closeCd(); }

// Order: the platform's own module name, then Scalink.dll in the system folder, the Windows
// folder, and the folder named in the registry.
int CdManager::loadManager() {
  bool nt = win::CurrentMachine().settings().platformId == win::VER_PLATFORM_WIN32_NT;
  module_ = win::LoadLibraryA(nt ? "cd2000.dll" : "cd98.dll");
  char folder[260];
  if (!module_) {
    // 0 means failure and a value of at least the buffer size means it was too small; both skip
    // the attempt.
    unsigned n = win::GetSystemDirectoryA(folder, sizeof folder);
    if (n && n < sizeof folder) module_ = win::LoadLibraryA((folderOf(folder, n) + "\\Scalink.dll").c_str());
  }
  if (!module_) {
    unsigned n = win::GetWindowsDirectoryA(folder, sizeof folder);
    if (n && n < sizeof folder) module_ = win::LoadLibraryA((folderOf(folder, n) + "\\Scalink.dll").c_str());
  }
  if (!module_) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Lumea\\Shared", 0, win::KEY_READ, &key) ==
        win::ERROR_SUCCESS) {
      char value[260] = {};
      // One byte less than the buffer keeps a final zero, so strlen stops even on an unterminated
      // value.
      win::DWORD size = sizeof value - 1, type = 0;
      if (win::RegQueryValueExA(key, "PyxaAPI", nullptr, &type, reinterpret_cast<win::BYTE*>(value), &size) ==
              win::ERROR_SUCCESS &&
          type == win::REG_SZ)
        module_ = win::LoadLibraryA((folderOf(value, static_cast<unsigned>(std::strlen(value))) + "\\Scalink.dll").c_str());
      win::RegCloseKey(key);
    }
  }
  if (!module_) return nt ? kCdNoAspiNt : kCdNoAspi9x;
  supportInfo_ = reinterpret_cast<SupportInfo>(win::GetProcAddress(module_, "GetASPI32SupportInfo"));
  sendCommand_ = reinterpret_cast<SendCommand>(win::GetProcAddress(module_, "SendASPI32Command"));
  if (!supportInfo_ || !sendCommand_) {
    win::FreeLibrary(module_);
    module_ = nullptr;
    supportInfo_ = nullptr;
    sendCommand_ = nullptr;
    // Missing entry points give kCdNoAspi9x on either platform.
    return kCdNoAspi9x;
  }
  return kCdOk;
}

int CdManager::findDrives() {
  win::DWORD info = supportInfo_();
  // Bits 8–15 hold the status and bits 0–7 the adapter count: 0x0102 means status 1 with 2
  // adapters.
  int status = static_cast<int>((info >> 8) & 0xFF);
  if (status != win::SS_COMP) {
    win::OutputDebugStringA(AspiStatusText(status));
    return kCdAspiError;
  }
  adapters_ = static_cast<int>(info & 0xFF);
  for (int a = 0; a < adapters_; ++a)
    for (int t = 0; t < kMaxTargets; ++t)
      for (int l = 0; l < kMaxLuns; ++l) {
        win::SRB_GDEVBlock srb{};
        srb.SRB_Cmd = win::SC_GET_DEV_TYPE;
        srb.SRB_HaId = static_cast<win::BYTE>(a);
        srb.SRB_Target = static_cast<win::BYTE>(t);
        srb.SRB_Lun = static_cast<win::BYTE>(l);
        // A manager may complete the request without filling the type in
        // (Scalink's NT mode does): the drive's INQUIRY then tells.
        srb.SRB_DeviceType = kUnknownDeviceType;
        // A target or LUN that does not answer is skipped.
        if (sendCommand_(&srb) != win::SS_COMP) continue;
        CdDrive drive;
        drive.adapter = srb.SRB_HaId;
        drive.target = srb.SRB_Target;
        drive.lun = srb.SRB_Lun;
        std::uint8_t answer[36] = {};
        // INQUIRY with a 36-byte allocation, LUN in the top three bits of byte 1.
        std::vector<std::uint8_t> inquiry{0x12, static_cast<std::uint8_t>(drive.lun << 5), 0, 0, 36, 0};
        bool answered = executeOn(drive, inquiry, answer, sizeof answer, true) == win::SS_COMP;
        std::uint8_t type = srb.SRB_DeviceType;
        // The INQUIRY peripheral type is the low five bits of byte 0; 5 is CD-ROM and 4 is WORM.
        if (type == kUnknownDeviceType) type = answered ? answer[0] & 0x1F : kUnknownDeviceType;
        if (type != 5 && type != 4) continue;
        // Bytes 8–31 of the INQUIRY answer hold the vendor and product.
        drive.name.assign(reinterpret_cast<const char*>(answer + 8), 24);
        // Names are numbered by how many earlier names contain this one, so a third identical
        // drive gets "(2)".
        int alike = 0;
        for (const CdDrive& d : drives_)
          if (d.name.find(drive.name) != std::string::npos) ++alike;
        if (alike) drive.name += "(" + std::to_string(alike) + ")";
        drives_.push_back(drive);
      }
  return drives_.empty() ? kCdNoDrives : kCdOk;
}

int CdManager::initCd() {
  // Frees any earlier module and drive list, so init can be repeated.
  closeCd();
  if (int rc = loadManager()) return rc;
  int rc = findDrives();
  if (rc != kCdOk) {
    closeCd();
    return rc;
  }
  active_ = 0;
  loaded_ = true;
  return kCdOk;
}

void CdManager::closeCd() {
  if (extractionOpen_) closeExtraction();
  drives_.clear();
  toc_.clear();
  loaded_ = false;
  adapters_ = 0;
  if (module_) win::FreeLibrary(module_);
  module_ = nullptr;
  supportInfo_ = nullptr;
  sendCommand_ = nullptr;
}

int CdManager::setActiveDrive(int index) {
  if (!loaded_ || index < 0 || index >= static_cast<int>(drives_.size())) return kCdError;
  active_ = index;
  return kCdOk;
}

// Needs a loaded manager and a valid active_; the LUN goes into bits 5–7 of CDB byte 1.
std::uint8_t CdManager::lunBits() const { return static_cast<std::uint8_t>(drives_[active_].lun << 5); }

int CdManager::executeOn(const CdDrive& drive, const std::vector<std::uint8_t>& cdb, std::uint8_t* data,
                         std::uint32_t length, bool dataIn) {
  auto request = std::make_unique<PendingRequest>();
  win::SRB_ExecSCSICmd& srb = request->srb;
  request->data.assign(length, 0);
  // Only outgoing data is copied in; incoming data is copied back after completion.
  if (!dataIn && length) std::memcpy(request->data.data(), data, length);
  // A manual-reset event, initially unsignalled, which the manager signals on completion because
  // of SRB_EVENT_NOTIFY.
  win::HANDLE event = win::CreateEventA(nullptr, win::TRUE, win::FALSE, nullptr);
  srb.SRB_Cmd = win::SC_EXEC_SCSI_CMD;
  srb.SRB_HaId = drive.adapter;
  srb.SRB_Flags = static_cast<win::BYTE>((dataIn ? win::SRB_DIR_IN : win::SRB_DIR_OUT) | win::SRB_EVENT_NOTIFY);
  srb.SRB_Target = drive.target;
  srb.SRB_Lun = drive.lun;
  srb.SRB_BufLen = length;
  srb.SRB_BufPointer = length ? aspi::PointerToken(request->data.data(), length) : 0;
  srb.SRB_SenseLen = win::SENSE_LEN;
  // CDB length is capped at 16 bytes.
  srb.SRB_CDBLen = static_cast<win::BYTE>(std::min<std::size_t>(cdb.size(), 16));
  srb.SRB_PostProc = aspi::HandleToken(event);
  std::memcpy(srb.CDBByte, cdb.data(), srb.SRB_CDBLen);

  int status = static_cast<int>(sendCommand_(&srb));
  bool lost = false;
  if (status == win::SS_PENDING) {
    // Waits at most kScsiWaitMs (10 s).
    win::WaitForSingleObject(event, kScsiWaitMs);
    status = srb.SRB_Status;
    if (status == win::SS_PENDING) {
      win::SRB_Abort abort{};
      abort.SRB_Cmd = win::SC_ABORT_SRB;
      abort.SRB_HaId = drive.adapter;
      abort.SRB_ToAbort = aspi::PointerToken(&srb, sizeof srb);
      sendCommand_(&abort);
      // Reported as aborted whether or not the abort took; lost only if the SRB is still pending.
      status = win::SS_ABORTED;
      lost = srb.SRB_Status == win::SS_PENDING;
    }
  }
  // Reset first, so a lost request leaves only its status with zero sense.
  last_ = ScsiResult{};
  last_.status = status;
  if (!lost) {
    // Fixed-format sense: the key is the low nibble of byte 2, ASC is byte 12 and ASCQ byte 13.
    last_.senseKey = srb.SenseArea[2] & 0x0F;
    last_.asc = srb.SenseArea[12];
    last_.ascq = srb.SenseArea[13];
    last_.hostStatus = srb.SRB_HaStat;
    last_.targetStatus = srb.SRB_TargStat;
    if (dataIn && length) std::memcpy(data, request->data.data(), length);
  }
  if (lost) {
    // The manager may still complete it: its SRB, data and event stay.
    std::lock_guard guard(lostMutex());
    lostRequests().push_back(std::move(request));
    return status;
  }
  // Tokens and the event are released only for requests that are not parked.
  if (srb.SRB_BufPointer) aspi::ReleaseToken(srb.SRB_BufPointer);
  aspi::ReleaseToken(srb.SRB_PostProc);
  win::CloseHandle(event);
  return status;
}

int CdManager::execute(const std::vector<std::uint8_t>& cdb, std::uint8_t* data, std::uint32_t length, bool dataIn) {
  if (!loaded_) return win::SS_NO_DEVICE;
  std::lock_guard guard(commandMutex_);
  return executeOn(drives_[active_], cdb, data, length, dataIn);
}

int CdManager::unitReady() {
  if (!loaded_) return kUnitNotReady;
  // TEST UNIT READY: opcode 0 with no data.
  int status = execute({0, 0, 0, 0, 0, 0}, nullptr, 0, true);
  // A drive that did not answer at all is not ready, whatever its (empty) sense says.
  if (status == win::SS_COMP) return kUnitReady;
  // Sense key 2 (not ready) with ASC 0x3A (no medium): ASCQ 1 is a closed tray and 2 an open one.
  if (last_.senseKey == 2 && last_.asc == 0x3A) {
    if (last_.ascq == 1) return kUnitNoDisc;
    if (last_.ascq == 2) return kUnitTrayOpen;
  }
  return kUnitNotReady;
}

int CdManager::readToc() {
  toc_.clear();
  if (!loaded_) return kCdError;
  std::vector<std::uint8_t> answer(kTocAnswerBytes, 0);
  // READ TOC in LBA form from track 1, allocation length 0x0800.
  std::vector<std::uint8_t> cdb{0x43, lunBits(), 0, 0, 0, 0, 1, 0x08, 0x00, 0};
  if (execute(cdb, answer.data(), static_cast<std::uint32_t>(answer.size()), true) != win::SS_COMP) return kCdError;
  toc_ = DecodeToc(answer.data(), answer.size());
  return kCdOk;
}

bool CdManager::tocEntry(int i, CdTocEntry& out) const {
  if (i < 0 || i >= static_cast<int>(toc_.size())) return false;
  out = toc_[static_cast<std::size_t>(i)];
  return true;
}

int CdManager::playTrack(int track) {
  // i + 1 < size lets the lead-out supply the last track's end, one sector before the next entry.
  for (std::size_t i = 0; i + 1 < toc_.size(); ++i)
    if (toc_[i].track == track) return playRange(toc_[i].lba, toc_[i + 1].lba - 1);
  return kCdError;
}

int CdManager::playRange(std::uint32_t first, std::uint32_t end) {
  if (!loaded_) return kCdError;
  // PLAY AUDIO(12) takes a length; end <= first plays zero sectors, and first 0 with end 22349
  // gives 22349.
  std::uint32_t length = end > first ? end - first : 0;
  std::vector<std::uint8_t> cdb{0xA5, lunBits(), static_cast<std::uint8_t>(first >> 24), static_cast<std::uint8_t>(first >> 16),
                                static_cast<std::uint8_t>(first >> 8), static_cast<std::uint8_t>(first),
                                static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0};
  return execute(cdb, nullptr, 0, true) == win::SS_COMP ? kCdOk : kCdError;
}

int CdManager::pauseAudio(bool pause) {
  if (!loaded_) return kCdError;
  // PAUSE/RESUME: byte 8 is 0 to pause and 1 to resume.
  std::vector<std::uint8_t> cdb{0x4B, lunBits(), 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(pause ? 0 : 1), 0};
  return execute(cdb, nullptr, 0, true) == win::SS_COMP ? kCdOk : kCdError;
}

int CdManager::stopAudio() {
  if (!loaded_) return kCdError;
  // START STOP UNIT with byte 4 zero (stop); the + 1 sets bit 0 of byte 1 beside the LUN bits.
  std::vector<std::uint8_t> cdb{0x1B, static_cast<std::uint8_t>(lunBits() + 1), 0, 0, 0, 0};
  return execute(cdb, nullptr, 0, true) == win::SS_COMP ? kCdOk : kCdError;
}

int CdManager::audioStatus() {
  std::uint8_t answer[48] = {};
  if (!loaded_) return 0;
  // READ SUB-CHANNEL for the current position with Q data, 48 bytes; answer[1] is the audio
  // status.
  std::vector<std::uint8_t> cdb{0x42, lunBits(), 0x40, 1, 0, 0, 0, 0, 48, 0};
  if (execute(cdb, answer, sizeof answer, true) != win::SS_COMP) return 0;
  return answer[1];
}

int CdManager::playPosition(std::uint32_t& relative, std::uint32_t& absolute) {
  std::uint8_t a[48] = {};
  if (!loaded_) return kCdError;
  std::vector<std::uint8_t> cdb{0x42, lunBits(), 0x40, 1, 0, 0, 0, 0, 48, 0};
  if (execute(cdb, a, sizeof a, true) != win::SS_COMP) return kCdError;
  // Big-endian: bytes 8–11 hold the absolute address and bytes 12–15 the relative one.
  absolute = (std::uint32_t{a[8]} << 24) | (std::uint32_t{a[9]} << 16) | (std::uint32_t{a[10]} << 8) | a[11];
  relative = (std::uint32_t{a[12]} << 24) | (std::uint32_t{a[13]} << 16) | (std::uint32_t{a[14]} << 8) | a[15];
  return kCdOk;
}

int CdManager::lockTray(bool lock) {
  if (!loaded_) return kCdError;
  // PREVENT ALLOW MEDIUM REMOVAL: byte 4 set to 1 prevents removal.
  std::vector<std::uint8_t> cdb{0x1E, lunBits(), 0, 0, static_cast<std::uint8_t>(lock ? 1 : 0), 0};
  return execute(cdb, nullptr, 0, true) == win::SS_COMP ? kCdOk : kCdError;
}

int CdManager::readAudio(std::uint32_t lba, int count, std::uint8_t* buffer) {
  std::uint32_t bytes = static_cast<std::uint32_t>(count) * kCdSectorSize;
  // Zeroed before the loaded check, so an unloaded manager still leaves silence.
  std::memset(buffer, 0, bytes);
  if (!loaded_) return win::SS_NO_DEVICE;
  std::vector<std::uint8_t> cdb{0xBE, lunBits(), static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
                                static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0,
                                static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count), 0xF8, 0, 0};
  int status = execute(cdb, buffer, bytes, true);
  // Cleared again on failure so partial data never reaches the caller.
  if (status != win::SS_COMP) std::memset(buffer, 0, bytes);
  return status;
}

}  // namespace virelo
