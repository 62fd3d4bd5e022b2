/*
 * Carries commands to the player on the NT family through SCSI pass-through on the drive's volume
 * handle, and handles locking, dismounting, sector I/O and the partition layout with control calls
 * on the same handle. Every pass-through call runs on one worker thread, started on first use.
 * SendCdb fills m_request, signals m_requestReady and waits for m_requestDone, while the worker
 * stores the call's system error in m_systemError. The two auto-reset events hand m_request,
 * m_requestLength and m_systemError from one thread to the other, so only one command is out at a
 * time.
 */
#include "updater/device/kv_scsi_nt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/sync.h"
#include "platform/win/system.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_standard_commands.h"

namespace pendrel {
namespace {

// The layout written by SetDriveLayout: the header and four entries.
struct DriveLayoutOfFour {
  win::DWORD PartitionCount;
  win::DWORD Signature;
  win::PARTITION_INFORMATION PartitionEntry[4];
};
// Two DWORDs followed by four partition entries make 136 bytes, which is passed as the input
// length of the set call.
static_assert(sizeof(DriveLayoutOfFour) == 136);

}  // namespace

CKvScsi_Nt::CKvScsi_Nt(CKvUpdater* owner) : CKvScsi(owner, "CKvScsi_Nt") {}

// The worker is woken with m_stopping already set, so it returns without issuing a call; the
// events are closed only after the thread has ended.
CKvScsi_Nt::~CKvScsi_Nt() {
  if (m_worker) {
    m_stopping = true;
    win::SetEvent(m_requestReady);
    win::WaitForSingleObject(m_worker, win::INFINITE);
    win::CloseHandle(m_worker);
  }
  if (m_requestReady) win::CloseHandle(m_requestReady);
  if (m_requestDone) win::CloseHandle(m_requestDone);
}

bool CKvScsi_Nt::openDevice(const char* name) {
  m_handle = win::CreateFileA(name, win::GENERIC_READ | win::GENERIC_WRITE,
                              win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, 0, nullptr);
  return m_handle != win::INVALID_HANDLE_VALUE;
}

std::int32_t CKvScsi_Nt::Open() {
  if (m_handle != win::INVALID_HANDLE_VALUE) return kKvOk;
  char name[8];
  std::snprintf(name, sizeof name, "\\\\.\\%c:", static_cast<char>(m_driveLetter));
  // Not recorded: the search opens every removable drive and expects failures.
  if (!m_driveLetter || !openDevice(name)) return kKvOpenFailed;
  return kKvOk;
}

// Tries the control code up to kVolumeAttempts times, sleeping kVolumeRetryMs after each failure.
// The last system error is recorded under the given code only when every attempt fails.
std::int32_t CKvScsi_Nt::volumeControl(win::DWORD code, std::int32_t failure) {
  for (int attempt = 0; attempt < kVolumeAttempts; ++attempt) {
    win::DWORD returned = 0;
    if (win::DeviceIoControl(m_handle, code, nullptr, 0, nullptr, 0, &returned, nullptr)) return kKvOk;
    win::Sleep(kVolumeRetryMs);
  }
  return Fail(failure, win::GetLastError());
}

std::int32_t CKvScsi_Nt::Lock(std::int32_t) { return volumeControl(win::FSCTL_LOCK_VOLUME, kKvLockFailed); }

// Nothing is locked on this family; EndFormatAccess dismounts instead of unlocking.
std::int32_t CKvScsi_Nt::LockForFormat(std::int32_t) { return kKvOk; }

std::int32_t CKvScsi_Nt::EndFormatAccess(std::int32_t) { return Dismount(); }

std::int32_t CKvScsi_Nt::Unlock(std::int32_t) { return volumeControl(win::FSCTL_UNLOCK_VOLUME, kKvUnlockFailed); }

std::int32_t CKvScsi_Nt::Dismount() { return volumeControl(win::FSCTL_DISMOUNT_VOLUME, kKvDismountFailed); }

std::int32_t CKvScsi_Nt::Close() {
  CloseHandleIfOpen();
  return kKvOk;
}

bool CKvScsi_Nt::seekToSector(std::uint32_t first, std::uint32_t sectorSize) {
  // The whole 64-bit offset: a data drive beyond 4 GiB must not wrap onto its start.
  std::uint64_t offset = static_cast<std::uint64_t>(first) * sectorSize;
  // Example: sector 10,000,000 of 512 bytes is 5,120,000,000 bytes, so high is 1 and low is
  // 825,032,704.
  win::LONG high = static_cast<win::LONG>(offset >> 32);
  win::DWORD low = win::SetFilePointer(m_handle, static_cast<win::LONG>(offset & 0xFFFFFFFFu), &high, win::FILE_BEGIN);
  // INVALID_SET_FILE_POINTER can also be a genuine low half, so it counts as a failure only when
  // the last error is set. Callers clear the last error before seeking for this reason.
  return !(low == win::INVALID_SET_FILE_POINTER && win::GetLastError() != win::ERROR_SUCCESS);
}

std::int32_t CKvScsi_Nt::ReadSectors(CKvByteArray& data, std::uint32_t count, std::uint32_t first,
                                     std::uint32_t sectorSize) {
  std::uint64_t bytes = static_cast<std::uint64_t>(count) * sectorSize;
  // The read size must fit in one DWORD: 8,388,608 sectors of 512 bytes is exactly 4 GiB and is
  // refused.
  if (bytes > 0xFFFFFFFFu) return Fail(kKvSectorRead, win::ERROR_INVALID_PARAMETER);
  win::SetLastError(win::ERROR_SUCCESS);
  if (!seekToSector(first, sectorSize)) return Fail(kKvSectorRead, win::GetLastError());
  CKvByteArray buffer(static_cast<std::uint32_t>(bytes), "CKvByteArray");
  if (buffer.GetLastError() != kKvOk) return Fail(kKvOutOfMemory, win::ERROR_NOT_ENOUGH_MEMORY);
  win::DWORD got = 0;
  if (!win::ReadFile(m_handle, buffer.Data(), static_cast<win::DWORD>(bytes), &got, nullptr))
    return Fail(kKvSectorRead, win::GetLastError());
  // The answer is read into a buffer of exactly the requested size and then passed to CopyAnswer
  // to fill data.
  return CopyAnswer(&buffer, data);
}

std::int32_t CKvScsi_Nt::WriteSectors(const CKvByteArray& data, std::uint32_t count, std::uint32_t first,
                                      std::uint32_t sectorSize) {
  std::uint64_t bytes = static_cast<std::uint64_t>(count) * sectorSize;
  // Never write past the caller's data.
  if (bytes > data.GetCount()) return Fail(kKvSectorWrite, win::ERROR_INVALID_PARAMETER);
  win::SetLastError(win::ERROR_SUCCESS);
  if (!seekToSector(first, sectorSize)) return Fail(kKvSectorWrite, win::GetLastError());
  win::DWORD written = 0;
  // A short write counts as a failure, just as a failed call does.
  if (!win::WriteFile(m_handle, data.Data(), static_cast<win::DWORD>(bytes), &written, nullptr) || written != bytes)
    return Fail(kKvSectorWrite, win::GetLastError());
  return kKvOk;
}

std::int32_t CKvScsi_Nt::GetGeometry(KvDriveGeometry& geometry) {
  win::DWORD returned = 0;
  if (!win::DeviceIoControl(m_handle, win::IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry,
                            &returned, nullptr))
    return Fail(kKvIoctlFailed, win::GetLastError());
  return kKvOk;
}

std::int32_t CKvScsi_Nt::GetDriveLayout(CKvByteArray& buffer) {
  if (buffer.Resize(kDriveLayoutBytes) != kKvOk) return Fail(kKvOutOfMemory, win::ERROR_NOT_ENOUGH_MEMORY);
  win::DWORD returned = 0;
  if (!win::DeviceIoControl(m_handle, win::IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, buffer.Data(), kDriveLayoutBytes,
                            &returned, nullptr))
    return Fail(kKvIoctlFailed, win::GetLastError());
  return kKvOk;
}

std::int32_t CKvScsi_Nt::SetDriveLayout(const KvDriveGeometry& geometry, std::uint32_t hiddenSectors) {
  DriveLayoutOfFour layout{};
  layout.PartitionCount = 4;
  layout.Signature = 0;
  win::PARTITION_INFORMATION& first = layout.PartitionEntry[0];
  // Example: 1000 cylinders, 16 heads, 63 sectors of 512 bytes and 63 hidden sectors give a start
  // of 32,256. The length is 516,096,000 minus that start, or 516,063,744 bytes.
  first.StartingOffset = static_cast<win::LONGLONG>(hiddenSectors) * geometry.BytesPerSector;
  first.PartitionLength = geometry.Cylinders * geometry.TracksPerCylinder * geometry.SectorsPerTrack *
                              static_cast<win::LONGLONG>(geometry.BytesPerSector) -
                          first.StartingOffset;
  first.HiddenSectors = hiddenSectors;
  first.PartitionNumber = 1;
  first.PartitionType = 6;
  first.BootIndicator = 0;
  first.RecognizedPartition = 1;
  first.RewritePartition = 1;
  // The other three entries stay empty but carry the numbers 2 to 4 and the rewrite flag, so the
  // set call replaces whatever they held.
  for (win::DWORD i = 1; i < 4; ++i) {
    layout.PartitionEntry[i].PartitionNumber = i + 1;
    layout.PartitionEntry[i].RewritePartition = 1;
  }
  win::DWORD returned = 0;
  // The old layout is deleted first. Its result is not checked; only the set call below decides
  // success.
  win::DeviceIoControl(m_handle, win::IOCTL_DISK_DELETE_DRIVE_LAYOUT, nullptr, 0, nullptr, 0, &returned, nullptr);
  if (!win::DeviceIoControl(m_handle, win::IOCTL_DISK_SET_DRIVE_LAYOUT, &layout, sizeof layout, nullptr, 0,
                            &returned, nullptr))
    return Fail(kKvIoctlFailed, win::GetLastError());
  return kKvOk;
}

// Runs on its own thread for the transport's lifetime. It waits for a request, sends m_request
// through pass-through as both input and output, stores the system error (0 on success) and
// signals m_requestDone.
win::DWORD CKvScsi_Nt::PassThroughWorker(win::LPVOID self) {
  auto* transport = static_cast<CKvScsi_Nt*>(self);
  for (;;) {
    // Commands come one after another: the next is looked for at once for
    // a while before the worker sleeps, since waking a sleeping thread
    // costs more than most commands take.
    win::DWORD w = win::WAIT_TIMEOUT;
    for (int poll = 0; poll < kQuickPolls && w == win::WAIT_TIMEOUT; ++poll)
      w = win::WaitForSingleObject(transport->m_requestReady, 0);
    if (w == win::WAIT_TIMEOUT) win::WaitForSingleObject(transport->m_requestReady, win::INFINITE);
    // Checked after every wake, so the destructor's signal ends the thread without sending
    // anything.
    if (transport->m_stopping) return 0;
    win::DWORD returned = 0;
    bool ok = win::DeviceIoControl(transport->m_handle, win::IOCTL_SCSI_PASS_THROUGH, transport->m_request.get(),
                                   transport->m_requestLength, transport->m_request.get(), transport->m_requestLength,
                                   &returned, nullptr);
    transport->m_systemError = ok ? 0 : win::GetLastError();
    win::SetEvent(transport->m_requestDone);
  }
}

// Creates both auto-reset events and the thread only once; later calls find m_worker set and
// return at once. If creating an event failed, a later call retries only the one that is missing.
bool CKvScsi_Nt::startWorker() {
  if (m_worker) return true;
  if (!m_requestReady) m_requestReady = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
  if (!m_requestDone) m_requestDone = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
  if (m_requestReady && m_requestDone) m_worker = win::CreateThread(nullptr, 0, &PassThroughWorker, this, 0, nullptr);
  return m_worker != nullptr;
}

std::int32_t CKvScsi_Nt::SendCdb(CKvByteArray& cdb, std::uint32_t cdbLength, std::int32_t dataOut,
                                 CKvByteArray& response) {
  // Opens on demand, so a command can be sent without an earlier Open once the drive letter is
  // set.
  if (m_handle == win::INVALID_HANDLE_VALUE) {
    std::int32_t r = Open();
    if (r != kKvOk) return r;
  }
  if (cdbLength > sizeof(win::SCSI_PASS_THROUGH::Cdb) || cdbLength > cdb.GetCount())
    return Fail(kKvValueDoesNotFit, win::ERROR_INVALID_PARAMETER);
  std::uint32_t payload = cdb.GetCount() - cdbLength;
  std::uint32_t dataLength = std::max(response.GetCount(), payload);
  // Keeps dataLength plus kBlockOverhead within 32 bits; a larger request is reported as out of
  // memory.
  if (dataLength > 0xFFFFFFFFu - kBlockOverhead) return Fail(kKvOutOfMemory, win::ERROR_NOT_ENOUGH_MEMORY);
  m_requestLength = dataLength + kBlockOverhead;
  // Zero but for the payload, which is copied over its part below.
  m_request.reset(new (std::nothrow) std::uint8_t[m_requestLength]);
  if (!m_request) return Fail(kKvOutOfMemory, win::ERROR_NOT_ENOUGH_MEMORY);
  std::memset(m_request.get(), 0, kDataOffset);
  std::memset(m_request.get() + kDataOffset + payload, 0, m_requestLength - kDataOffset - payload);

  win::SCSI_PASS_THROUGH header{};
  header.Length = sizeof header;
  header.CdbLength = static_cast<win::BYTE>(cdbLength);
  header.SenseInfoLength = kSenseLength;
  header.DataIn = dataOut ? win::SCSI_IOCTL_DATA_OUT : win::SCSI_IOCTL_DATA_IN;
  header.DataTransferLength = dataLength;
  header.TimeOutValue = kTimeOutSeconds;
  header.DataBufferOffset = kDataOffset;
  header.SenseInfoOffset = kSenseOffset;
  cdb.CopyTo(header.Cdb, cdbLength, 0);
  std::memcpy(m_request.get(), &header, sizeof header);
  // The header goes at the start of the block and m_requestLength directly after it; the payload
  // is placed at kDataOffset.
  std::memcpy(m_request.get() + sizeof header, &m_requestLength, sizeof m_requestLength);
  cdb.CopyTo(m_request.get() + kDataOffset, payload, cdbLength);

  if (!startWorker()) {
    m_request.reset();
    return Fail(kKvIoctlFailed, win::GetLastError());
  }
  win::SetEvent(m_requestReady);
  // Polled at once at first, as most commands are answered in moments; a
  // command that takes longer is waited for in slices. Every look that
  // finds it still running keeps the progress window painting.
  for (int poll = 0; win::WaitForSingleObject(m_requestDone, poll < kQuickPolls ? 0 : kKeepAliveMs) == win::WAIT_TIMEOUT;
       ++poll)
    KeepAlive();
  // Read and cleared after the done event, so the next command starts with no error left over from
  // this one.
  std::uint32_t ioError = m_systemError;
  m_systemError = 0;

  if (ioError != 0) {
    m_request.reset();
    return Fail(kKvIoctlFailed, ioError);
  }
  // The worker's call wrote the header back into the block, so it is read again to get the SCSI
  // status and the sense length the device returned.
  std::memcpy(&header, m_request.get(), sizeof header);
  if (header.ScsiStatus != 0) {
    // Capped at kSenseLength, so a larger reported length cannot read past the sense area.
    std::uint32_t senseLength = std::min<std::uint32_t>(header.SenseInfoLength, kSenseLength);
    std::int32_t r = FailWithSense(m_request.get() + kSenseOffset, senseLength, ioError);
    m_request.reset();
    return r;
  }
  // Only the wanted answer bytes are copied, and m_request is released on every path after the
  // send.
  response.CopyFrom(m_request.get() + kDataOffset, response.GetCount(), 0);
  m_request.reset();
  return kKvOk;
}

}  // namespace pendrel
