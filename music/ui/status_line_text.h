// The library window's status line for the selected tree node.
#pragma once

#include <cstdint>
#include <string>

#include "music/core/language_text.h"
#include "music/core/music_collection.h"
#include "music/ui/library_tree.h"

namespace virelo {

// Total playing time of a group: "%i:%02i:%02i" from an hour on, else
// "%02i:%02i", of whole seconds.
std::string GroupTimeText(std::int64_t seconds);
// Text 61227 with the member count, playing time and size in MiB.
std::string GroupStatusLine(const LanguageTexts& texts, const GroupStatistics& statistics);
// Text 61226 with the player's total and free space in MiB.
std::string PlayerBranchStatusLine(const LanguageTexts& texts, std::uint64_t totalBytes, std::uint64_t freeBytes);

// The line for the tree's selected node: a group's statistics, a player
// branch's space, else empty.
std::string StatusLineFor(LibraryTree& tree, const LanguageTexts& texts);

}  // namespace virelo
