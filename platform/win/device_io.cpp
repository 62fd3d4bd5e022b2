// DeviceIoControl, overlapped results, WriteFileEx and CancelIo, and
// ReadFile/WriteFile on device handles.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/win/completion_queue.h"
#include "platform/win/device_files.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

// OVERLAPPED.Internal while the request is under way.
constexpr std::uintptr_t kStatusPending = 0x103;

// A valid handle that is not a device sets ERROR_INVALID_FUNCTION, an unknown handle
// ERROR_INVALID_HANDLE; both return null.
std::shared_ptr<DeviceObject> deviceOf(HANDLE h) {
  auto d = HandleAs<DeviceObject>(h);
  if (!d) SetLastError(LookUpHandle(h) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
  return d;
}

std::uint64_t offsetOf(const OVERLAPPED* ov) {
  // Joins the two halves: OffsetHigh 1 and Offset 0x10 give 0x100000010.
  return (static_cast<std::uint64_t>(ov->OffsetHigh) << 32) | ov->Offset;
}

void markPending(OVERLAPPED* ov) {
  ov->InternalHigh = 0;
  // Marked before submit so that waiters on Internal or on the event see the request as pending
  // until markDone.
  std::atomic_ref<std::uintptr_t>(ov->Internal).store(kStatusPending, std::memory_order_release);
  if (ov->hEvent) ResetEvent(ov->hEvent);
}

void markDone(OVERLAPPED* ov, const DeviceAnswer& answer) {
  // The count is written before the release store of the status, so a reader that sees the status
  // with an acquire load also sees the count.
  ov->InternalHigh = answer.bytes;
  std::atomic_ref<std::uintptr_t>(ov->Internal).store(answer.error, std::memory_order_release);
}

// Runs work as the handle and the OVERLAPPED ask: queued and reported
// through the OVERLAPPED, or at once on this thread.
BOOL issue(const std::shared_ptr<DeviceObject>& device, DeviceObject::Work work, LPDWORD done, OVERLAPPED* ov,
           bool advancePointer) {
  // Only an overlapped handle given an OVERLAPPED is queued; otherwise the work runs now on this
  // thread, and a passed OVERLAPPED is still filled in and its event set.
  if (ov && device->overlapped()) {
    markPending(ov);
    device->submit(std::move(work), [ov](const DeviceAnswer& answer) {
      markDone(ov, answer);
      // The event is the caller's; it may be gone by now, and then there
      // is nobody left to tell.
      if (ov->hEvent) SetEvent(ov->hEvent);
      // Lets threads blocked on a wait look at the request again.
      WakeWaiters();
    });
    // A queued request returns FALSE with ERROR_IO_PENDING; its count and status come later
    // through the OVERLAPPED.
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  DeviceAnswer answer = device->runNow(work);
  if (done) *done = answer.bytes;
  // Only this immediate path moves the handle's position, by the bytes actually done, and only
  // when the caller asks.
  if (advancePointer) device->position += answer.bytes;
  if (ov) {
    markDone(ov, answer);
    if (ov->hEvent) SetEvent(ov->hEvent);
  }
  // The last error is set on success too, to ERROR_SUCCESS.
  SetLastError(answer.error);
  return answer.error == ERROR_SUCCESS;
}

}  // namespace

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                     LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned, OVERLAPPED* lpOverlapped) {
  auto device = deviceOf(hDevice);
  // An overlapped request reports its count later, through the OVERLAPPED.
  if (lpBytesReturned && !(lpOverlapped && device && device->overlapped())) *lpBytesReturned = 0;
  if (!device) return FALSE;
  // A size without a buffer is rejected; a null buffer with size 0 is allowed.
  if ((nInBufferSize && !lpInBuffer) || (nOutBufferSize && !lpOutBuffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* in = static_cast<const BYTE*>(lpInBuffer);
  // The input is copied into the work, while the output pointer is kept, so a queued request
  // writes into the caller's buffer when it runs.
  std::vector<BYTE> input(in, in + nInBufferSize);
  BYTE* out = static_cast<BYTE*>(lpOutBuffer);
  DeviceObject::Work work = [device, dwIoControlCode, input = std::move(input), out,
                             nOutBufferSize](DeviceRequest& request) {
    return device->control(dwIoControlCode, input, out, nOutBufferSize, request);
  };
  // DeviceIoControl never moves the handle's position.
  return issue(device, std::move(work), lpBytesReturned, lpOverlapped, false);
}

BOOL GetOverlappedResult(HANDLE hFile, OVERLAPPED* lpOverlapped, LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
  if (!LookUpHandle(hFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpOverlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::atomic_ref<std::uintptr_t> internal(lpOverlapped->Internal);
  // The acquire load pairs with markDone's release store, so InternalHigh is read after the status
  // it belongs to.
  if (internal.load(std::memory_order_acquire) == kStatusPending) {
    if (!bWait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    std::unique_lock lock(WaitLock());
    // The predicate re-checks Internal on each wakeup, since the condition is shared with other
    // requests.
    WaitCondition().wait(lock, [&] { return internal.load(std::memory_order_acquire) != kStatusPending; });
  }
  // The status stored by markDone is the request's Win32 error and becomes the last error.
  DWORD error = static_cast<DWORD>(internal.load(std::memory_order_acquire));
  if (lpNumberOfBytesTransferred) *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

BOOL CancelIo(HANDLE hFile) {
  auto object = LookUpHandle(hFile);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Passes the calling thread's id to the device's cancel; for any other kind of object CancelIo
  // succeeds doing nothing.
  if (auto device = std::dynamic_pointer_cast<DeviceObject>(object)) device->cancel(GetCurrentThreadId());
  return TRUE;
}

BOOL WriteFileEx(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, OVERLAPPED* lpOverlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  auto device = deviceOf(hFile);
  if (!device) return FALSE;
  // WriteFileEx has no immediate path: it needs an OVERLAPPED, a routine and an overlapped handle.
  if (!lpOverlapped || !lpCompletionRoutine || !device->overlapped() || (nNumberOfBytesToWrite && !lpBuffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(device->access() & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const BYTE* bytes = static_cast<const BYTE*>(lpBuffer);
  std::vector<BYTE> data(bytes, bytes + nNumberOfBytesToWrite);
  // The offset is read from the OVERLAPPED now, before the request is queued.
  std::uint64_t offset = offsetOf(lpOverlapped);
  // hEvent belongs to the caller here: the routine is the only report.
  lpOverlapped->InternalHigh = 0;
  std::atomic_ref<std::uintptr_t>(lpOverlapped->Internal).store(kStatusPending, std::memory_order_release);
  // Prepared on this thread, which is the one the completion routine is queued to below.
  PrepareCompletionQueue();
  DWORD thread = GetCurrentThreadId();
  device->submit(
      [device, offset, data = std::move(data)](DeviceRequest& request) {
        return device->write(offset, data.data(), static_cast<DWORD>(data.size()), request);
      },
      [thread, lpOverlapped, lpCompletionRoutine](const DeviceAnswer& answer) {
        // The status is stored before the routine is queued, so GetOverlappedResult sees it even
        // before the routine runs.
        markDone(lpOverlapped, answer);
        QueueCompletionRoutine(thread, [lpCompletionRoutine, answer, lpOverlapped] {
          lpCompletionRoutine(answer.error, answer.bytes, lpOverlapped);
        });
      });
  // TRUE here means only that the write was queued.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// The checks a read or a write makes before it is issued: the count done
// starts at 0 (unless an overlapped device reports it later), the handle
// must have the access, and a non-empty transfer needs its buffer.
bool transferAccepted(const std::shared_ptr<DeviceObject>& device, DWORD access, const void* buffer, DWORD size,
                      LPDWORD done, const OVERLAPPED* ov) {
  if (done && !(ov && device->overlapped())) *done = 0;
  if (!(device->access() & access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (size && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

BOOL ReadDevice(const std::shared_ptr<DeviceObject>& device, LPVOID buffer, DWORD size, LPDWORD done,
                OVERLAPPED* ov) {
  if (!transferAccepted(device, GENERIC_READ, buffer, size, done, ov)) return FALSE;
  // Without an OVERLAPPED the read starts at the handle's current position; with one, at the
  // OVERLAPPED's offset.
  std::uint64_t offset = ov ? offsetOf(ov) : device->position.load();
  BYTE* data = static_cast<BYTE*>(buffer);
  // Only the buffer pointer is captured, so a queued read fills the caller's buffer when it runs.
  DeviceObject::Work work = [device, offset, data, size](DeviceRequest& request) {
    return device->read(offset, data, size, request);
  };
  return issue(device, std::move(work), done, ov, ov == nullptr);
}

BOOL WriteDevice(const std::shared_ptr<DeviceObject>& device, LPCVOID buffer, DWORD size, LPDWORD done,
                 OVERLAPPED* ov) {
  if (!transferAccepted(device, GENERIC_WRITE, buffer, size, done, ov)) return FALSE;
  std::uint64_t offset = ov ? offsetOf(ov) : device->position.load();
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  // Write data is copied, so the caller's buffer may change once the call returns.
  std::vector<BYTE> data(bytes, bytes + size);
  DeviceObject::Work work = [device, offset, data = std::move(data)](DeviceRequest& request) {
    return device->write(offset, data.data(), static_cast<DWORD>(data.size()), request);
  };
  return issue(device, std::move(work), done, ov, ov == nullptr);
}

DWORD SeekDevice(const std::shared_ptr<DeviceObject>& device, LONG distance, PLONG distanceHigh, DWORD method) {
  // With distanceHigh the two halves form a signed 64-bit move: high -1 and low 0xFFFFFFF6 give
  // -10; without it, distance alone is a signed 32-bit move.
  std::int64_t move = distanceHigh ? static_cast<std::int64_t>(
                                         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                         static_cast<std::uint32_t>(distance))
                                   : distance;
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = static_cast<std::int64_t>(device->position.load());
  } else if (method == FILE_END) {
    // Only a device that reports an end offset can seek from its end.
    auto end = device->endOffset();
    if (!end) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return INVALID_SET_FILE_POINTER;
    }
    base = static_cast<std::int64_t>(*end);
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Rejects a result below zero, e.g. base 5 with a move of -10, and a sum past INT64_MAX, before
  // the addition is made.
  if ((move < 0 && base < -move) || (move > 0 && base > INT64_MAX - move)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  auto pos = static_cast<std::uint64_t>(base + move);
  device->position = pos;
  // The low 32 bits are returned; the high 32 go back through distanceHigh only when it is given.
  if (distanceHigh) *distanceHigh = static_cast<LONG>(pos >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos & 0xFFFFFFFFu);
}

}  // namespace win
