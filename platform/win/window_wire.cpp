/*
 * Converts a WindowRequest to bytes and back: EncodeWindowRequest copies the header struct's
 * memory as is and appends the WM_COPYDATA bytes. The receiver therefore needs the same
 * WindowRequestHeader layout. DecodeWindowRequest checks the header again and the data length,
 * then rebuilds the request.
 */
#include "platform/win/window_wire.h"

#include <cstring>

namespace win {

std::string EncodeWindowRequest(const WindowRequest& request) {
  WindowRequestHeader header{kWindowRequestMagic,
                             static_cast<std::uint32_t>(request.kind),
                             request.message,
                             static_cast<std::uint32_t>(request.data.size()),
                             request.wParam,
                             request.lParam,
                             request.copyDataTag};
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  return bytes + request.data;
}

bool ValidWindowRequestHeader(const WindowRequestHeader& header) {
  // Accepts kinds 1 to 5 only, and data only on a sent WM_COPYDATA within kMaxWindowRequestData. A
  // post carrying 10 bytes of data is rejected.
  return header.magic == kWindowRequestMagic && header.kind >= 1 && header.kind <= 5 &&
         header.dataLength <= kMaxWindowRequestData &&
         (header.dataLength == 0 || (header.kind == static_cast<std::uint32_t>(WindowRequestKind::Send) &&
                                     header.message == WM_COPYDATA));
}

std::optional<WindowRequest> DecodeWindowRequest(const WindowRequestHeader& header, std::string data) {
  // The data must match the header's length exactly; otherwise nullopt.
  if (!ValidWindowRequestHeader(header) || data.size() != header.dataLength) return std::nullopt;
  WindowRequest request;
  request.kind = static_cast<WindowRequestKind>(header.kind);
  request.message = header.message;
  request.wParam = static_cast<WPARAM>(header.wParam);
  // A number from another process is never a pointer here.
  request.lParam = request.message == WM_COPYDATA ? 0 : static_cast<LPARAM>(header.lParam);
  request.copyDataTag = static_cast<std::uintptr_t>(header.copyDataTag);
  request.data = std::move(data);
  return request;
}

}  // namespace win
