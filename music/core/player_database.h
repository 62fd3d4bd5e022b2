// PLAYERINFO, the database of supported players beside the program
// (DATA\PLAYERINFO, no extension), shared by the music manager and the disk
// checker. Records of four lines and an empty one:
//   VID=0x1234 / PID=0x5678 / DISK=HARDDISK|FLASH / NAME="text"
// Keywords are case-sensitive; "#" starts a comment line; numbers are
// hexadecimal after "0x"/"0X", else decimal; lines end in CR LF or, as the
// text-mode writer leaves them, CR CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/core/player_device.h"

struct UsbDeviceRecord;

namespace virelo {

// Readers keep at most this many bytes of a line; the rest of a longer line
// is dropped rather than read as a line of its own.
inline constexpr std::size_t kPlayerInfoLineMax = 259;

// <programFolder>DATA\PLAYERINFO (programFolder keeps its trailing backslash).
std::string playerInfoPath(const std::string& programFolder);
// The same for the running program's folder.
std::string playerInfoPath();

// The lines of a PLAYERINFO text, each without its CR/LF end and cut to
// kPlayerInfoLineMax bytes.
std::vector<std::string> splitPlayerInfoLines(std::string_view text);
// The file's lines; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> readPlayerInfoLines(const std::string& path);

// True when the line begins with the keyword (exact case).
bool hasKeyword(std::string_view line, std::string_view keyword);
// The number after the keyword: blanks, "=", blanks, then "0x"/"0X" and hex
// digits or decimal digits. nullopt without "=" or without a digit.
std::optional<std::uint32_t> keywordNumber(std::string_view line, std::string_view keyword);
// DISK line: 1 for "HARDDISK", 2 for "FLASH", 0 for any other word.
std::uint32_t diskKindOf(std::string_view diskLine);
// NAME line: the text after the opening double quote up to the next one (or
// the line end); nullopt when there is no "=" followed by a double quote.
std::optional<std::string> quotedName(std::string_view nameLine);

// What looking a pair up found.
enum class PlayerLookup {
  NotFound,
  Found,    // diskKind and name filled
  Damaged,  // the pair is there, but its DISK or NAME line is broken
};

// The one reader of PLAYERINFO, for the music manager and the disk checker
// alike: the first VID line of this vendor (comments skipped) whose very
// next line is a PID line of this product; after a VID line of the vendor
// whose next line is not that, the search goes on after that next line.
// The DISK and NAME lines that follow the pair fill diskKind and name.
PlayerLookup FindPlayerRecord(const std::string& path, std::uint32_t vendorId, std::uint32_t productId,
                              PlayerDevice& player);

// The music manager's lookup: Found of the reader above. A broken DISK or
// NAME line after a matching pair ends the search with "not found".
bool LookUpPlayer(std::uint32_t vendorId, std::uint32_t productId, PlayerDevice& player);
bool LookUpPlayerIn(const std::string& path, std::uint32_t vendorId, std::uint32_t productId, PlayerDevice& player);

// The disk checker's lookup: the pair is there, whole or broken (so that a
// broken record can be removed).
bool PlayerInfoHasPlayer(const std::string& path, std::uint32_t vendorId, std::uint32_t productId);

// The disk word stored for a kind: "HARDDISK" for 1, "FLASH" otherwise.
const char* diskWordOf(std::uint32_t diskKind);

// Appends one record in text mode (so each line ends in CR CR LF), creating
// the file when missing; the folder must exist. Appends and removals hold
// the file's writer lock, so that one never undoes the other. Control characters and
// double quotes in the name become blanks, so that a device text can never
// break the record or add lines of its own; a last line without its line
// end gets one first. false when nothing was written.
bool AppendPlayerRecord(const std::string& path, std::uint32_t vendorId, std::uint32_t productId,
                        const char* diskWord, const std::string& name);
// The music manager's append: vendor and product from the device record,
// kind and name from the player (PLAYERINFO of the program folder).
bool AppendPlayer(const UsbDeviceRecord& record, const PlayerDevice& player);

enum class PlayerRemoval { Removed, NotFound, Failed };
// Takes the record of this pair, as the reader finds it, out: from its VID
// line up to the next line beginning with "VID" (or the end), comments and
// empty lines included. The bytes before and after stay exactly as they
// were.
PlayerRemoval RemovePlayerRecord(const std::string& path, std::uint32_t vendorId, std::uint32_t productId);

}  // namespace virelo
