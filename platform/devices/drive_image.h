// The plain file that holds one logical drive: its bytes in order. Reads
// beyond the file's end (a sparse or short file) read zeros.
#pragma once

#include <cstdint>
#include <string>

namespace devices {

bool ReadImage(const std::string& path, std::uint64_t offset, std::uint8_t* data, std::size_t size);
bool WriteImage(const std::string& path, std::uint64_t offset, const std::uint8_t* data, std::size_t size);
// A file of `size` zero bytes (sparse where the host allows), replacing what was there.
bool CreateBlankImage(const std::string& path, std::uint64_t size);

// The same through files kept open, for a player at work: an image is
// opened once, not for every command. A few stay open in the process (the
// one used longest ago is closed first); a player whose drives change
// closes its own with ForgetOpenImages (folder: the player's folder).
bool ReadOpenImage(const std::string& path, std::uint64_t offset, std::uint8_t* data, std::size_t size);
bool WriteOpenImage(const std::string& path, std::uint64_t offset, const std::uint8_t* data, std::size_t size);
void ForgetOpenImages(const std::string& folder);

}  // namespace devices
