// The Win32 error that means what a host errno means for a device: a
// message then says what happened (no rights, no device, no medium, a
// write-protected medium) instead of one "not connected" for everything.
#pragma once

#include "platform/win/types.h"

namespace host {

win::DWORD DeviceErrorFromErrno(int error);

}  // namespace host
