// The window messages that cross between the kit's programs, and what
// they carry. Private messages of one program are named where they are
// handled.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace win {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_DEVICECHANGE = 0x0219;

// wParam of WM_DEVICECHANGE.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// lParam of WM_COPYDATA. The data stays the sender's: the receiver reads it
// only while it handles the message.
struct COPYDATASTRUCT {
  std::uintptr_t dwData;
  DWORD cbData;
  LPVOID lpData;
};

}  // namespace win
