/*
 * Maps the errno of a failed host device call onto the nearest Win32 error. Related errnos share
 * one code (EACCES and EPERM, ENODEV and ENXIO), and zero is success.
 */
#include "platform/host/device_errors.h"

#include <cerrno>

#include "platform/win/ioctl.h"

namespace host {

win::DWORD DeviceErrorFromErrno(int error) {
  switch (error) {
    case 0: return win::ERROR_SUCCESS;
    case EACCES:
    case EPERM: return win::ERROR_ACCESS_DENIED;
    case ENOENT: return win::ERROR_FILE_NOT_FOUND;
    case ENODEV:
    case ENXIO: return win::ERROR_DEVICE_NOT_CONNECTED;
    case ENOMEDIUM: return win::ERROR_NOT_READY;
    case EROFS: return win::ERROR_WRITE_PROTECT;
    case EBUSY: return win::ERROR_BUSY;
    case ETIMEDOUT: return win::ERROR_SEM_TIMEOUT;
    case ENOMEM: return win::ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return win::ERROR_INVALID_PARAMETER;
    case EIO: return win::ERROR_IO_DEVICE;
    // Any errno not listed above becomes the generic ERROR_GEN_FAILURE.
    default: return win::ERROR_GEN_FAILURE;
  }
}

}  // namespace host
