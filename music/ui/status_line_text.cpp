#include "music/ui/status_line_text.h"

#include <cstdio>

#include "music/core/player_text_format.h"
#include "music/ui/frame_ids.h"

namespace virelo {

std::string GroupTimeText(std::int64_t seconds) {
  char text[40];
  // Example: 3725 seconds give "1:02:05", and 125 seconds give "02:05".
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

std::string GroupStatusLine(const LanguageTexts& texts, const GroupStatistics& statistics) {
  // Dividing the milliseconds by 1000 truncates to whole seconds, and the bytes over 1048576 give
  // MiB as a double.
  return formatWithCountTextAndNumber(texts.LanguageText(kGroupStatusText), static_cast<unsigned>(statistics.count),
                                      GroupTimeText(statistics.durationMs / 1000),
                                      static_cast<double>(statistics.bytes) / 1048576.0);
}

std::string PlayerBranchStatusLine(const LanguageTexts& texts, std::uint64_t totalBytes, std::uint64_t freeBytes) {
  return formatWithTwoNumbers(texts.LanguageText(kPlayerBranchStatusText), static_cast<double>(totalBytes) / 1048576.0,
                              static_cast<double>(freeBytes) / 1048576.0);
}

// A selected group gives its statistics. The player's collection gives its volume's total and free
// space. Anything else gives an empty string.
std::string StatusLineFor(LibraryTree& tree, const LanguageTexts& texts) {
  TreeItem item = tree.selectedTreeItem();
  if (SongGroup* group = tree.selectedGroup()) return GroupStatusLine(texts, MusicCollection::statistics(*group));
  MusicCollection* collection = tree.collectionOf(item);
  // Only the player collection gets a space line; a node outside any collection or in another
  // collection gets none.
  if (!collection || collection != &tree.playerCollection()) return {};
  const PlayerDevice& player = tree.playerDevice();
  auto total = volumeTotalBytes(player.root);
  auto free = volumeFreeBytes(player.root);
  // A size that cannot be read from the volume is shown as 0.
  return PlayerBranchStatusLine(texts, total.value_or(0), free.value_or(0));
}

}  // namespace virelo
