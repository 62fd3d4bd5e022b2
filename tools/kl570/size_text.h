// Sizes given on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kl570 {

// "512K", "64M", "20G" or plain bytes, from 1 byte up to 1 PiB; nothing for
// any other text.
std::optional<std::uint64_t> ParseByteSize(const std::string& text);

}  // namespace kl570
