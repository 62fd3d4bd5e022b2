// The bytes of a request between processes for one window: a fixed header
// and, for WM_COPYDATA, the copied data. The answer is one 64-bit result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/window_messages.h"

namespace win {

enum class WindowRequestKind : std::uint32_t { Send = 1, Post = 2, Show = 3, Foreground = 4, Iconic = 5 };

// More than any command line or message a program sends another.
constexpr std::uint32_t kMaxWindowRequestData = 64 * 1024;
constexpr std::uint32_t kWindowRequestMagic = 0x44574C4B;  // "KLWD"

struct WindowRequestHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint32_t message;
  std::uint32_t dataLength;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint64_t copyDataTag;
};
static_assert(sizeof(WindowRequestHeader) == 40);

struct WindowRequest {
  WindowRequestKind kind = WindowRequestKind::Send;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uintptr_t copyDataTag = 0;  // dwData of WM_COPYDATA
  std::string data;                // its bytes
};

std::string EncodeWindowRequest(const WindowRequest& request);
bool ValidWindowRequestHeader(const WindowRequestHeader& header);
std::optional<WindowRequest> DecodeWindowRequest(const WindowRequestHeader& header, std::string data);

}  // namespace win
