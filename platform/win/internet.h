// Whether the computer reaches the Internet, as the update command asks.
#pragma once

#include "platform/win/types.h"

namespace win {

constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;

// TRUE while the host has a default route (a simulated machine shares its
// host's network); the flags say LAN then.
BOOL InternetGetConnectedState(LPDWORD lpdwFlags, DWORD dwReserved);

}  // namespace win
