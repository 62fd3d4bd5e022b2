// Stamping a line of lyrics with a play position: the line's leading time
// tag is replaced (or one is put in front) by "[mm:ss.xx]".
#pragma once

#include <cstdint>
#include <string>

namespace versopad {

// "[mm:ss.xx]" of a position in milliseconds (hundredths, rounded down;
// minutes grow past 99 as they must).
std::string TimeTag(std::int64_t ms);

// The line with its first time tag at the start replaced by the tag of
// the position, or with that tag put in front when it starts with none.
// Other tags at its start ([00:10.00][00:40.00]Chorus) stay after it.
std::string StampLine(const std::string& line, std::int64_t ms);

}  // namespace versopad
