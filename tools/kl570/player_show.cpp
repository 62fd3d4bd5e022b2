/*
 * Prints the detected player's collection for `player show`, as one JSON object or as text.
 * PlayerShow opens a PlayerSession with no fixed answer and hands its player collection and device
 * to showJson or showText. Both print the songs by position, then the five group chains in kKinds
 * order, then the recordings group. Group members are printed as numbers from indexOf, not
 * repeated in full. PlayerKindWord and WithNewlines serve other commands as well.
 */
#include "tools/kl570/player_show.h"

#include <cstdio>

#include "music/core/genre_names.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/player_download_session.h"

namespace kl570 {
namespace {

using virelo::GroupKind;
using virelo::MusicCollection;
using virelo::SongGroup;
using virelo::SongRecord;

// kKinds and kKindNames are parallel: the same index means the same kind. Both loops below
// hard-code the count 5, so a new kind means changing both arrays and both loops.
const GroupKind kKinds[] = {GroupKind::UserList, GroupKind::Title, GroupKind::Artist, GroupKind::Album,
                            GroupKind::Genre};
const char* const kKindNames[] = {"lists", "titles", "artists", "albums", "genres"};

// A genre group is named by looking up its genre number, and any other group by its stored name. A
// missing or empty name prints as "NULL".
std::string groupName(const SongGroup& g) {
  if (g.kind() == GroupKind::Genre) {
    const char* name = virelo::GenreName(g.genre());
    return name ? name : "NULL";
  }
  std::string n(g.name());
  return n.empty() ? "NULL" : ForTerminal(n);
}

void songJson(JsonWriter& j, const SongRecord& r, int index) {
  j.beginObject()
      .key("index").value(index)
      .key("path").value(ForTerminal(r.path))
      .key("fileNumber").value(r.fileNumber)
      .key("title").value(ForTerminal(r.title))
      .key("artist").value(ForTerminal(r.artist))
      .key("album").value(ForTerminal(r.album))
      .key("genre").value(r.genre)
      .key("durationMs").value(r.durationMs)
      .key("fileSize").value(r.fileSize)
      .key("hasLyrics").value(r.hasLyrics != 0)
      .endObject();
}

void showJson(const MusicCollection& c, const virelo::PlayerDevice& d) {
  JsonWriter j;
  j.beginObject()
      .key("root").value(ForTerminal(d.root))
      .key("name").value(ForTerminal(d.name))
      .key("kind").value(PlayerKindWord(d.diskKind))
      .key("listFile").value(ForTerminal(c.listFilePath()))
      .key("songs").beginArray();
  // Each song is numbered by its position in the collection.
  for (int i = 0; i < c.songCount(); ++i) songJson(j, *c.songAt(i), i);
  j.endArray();
  for (int k = 0; k < 5; ++k) {
    j.key(kKindNames[k]).beginArray();
    for (const auto& g : c.chain(kKinds[k])) {
      j.beginObject().key("name").value(groupName(*g)).key("members").beginArray();
      for (const SongRecord* r : g->members()) j.value(c.indexOf(r));
      j.endArray().endObject();
    }
    j.endArray();
  }
  j.key("recordings").beginArray();
  int n = 0;
  // Recordings get their own numbering from 0 in the recordings group's order, so their index is
  // not a position in the song list.
  for (const SongRecord* r : c.recordings().members()) songJson(j, *r, n++);
  j.endArray().endObject();
  std::printf("%s\n", j.text().c_str());
}

void showText(const MusicCollection& c, const virelo::PlayerDevice& d) {
  virelo::GroupStatistics all = MusicCollection::statistics(c.allSongs());
  // Bytes become MiB by dividing by 1048576; for example, 5242880 bytes print as 5.0 MiB. The ",
  // list file" part is left out when the collection has no list-file path.
  std::printf("player %s \"%s\" (%s): %lld songs, %.1f MiB%s%s\n", ForTerminal(d.root).c_str(),
              ForTerminal(d.name).c_str(), PlayerKindWord(d.diskKind), static_cast<long long>(all.count),
              all.bytes / 1048576.0, c.listFilePath().empty() ? "" : ", list file ",
              ForTerminal(c.listFilePath()).c_str());
  for (int i = 0; i < c.songCount(); ++i) {
    const SongRecord& r = *c.songAt(i);
    // The number column stays blank when fileNumber is 0. Sixteen bytes hold '#' plus any int.
    char number[16] = "";
    if (r.fileNumber) std::snprintf(number, sizeof number, "#%d", r.fileNumber);
    std::printf("%4d  %-5s %-30s %-20s %s%s\n", i, number, ForTerminal(r.title).c_str(), ForTerminal(r.artist).c_str(),
                ForTerminal(r.path).c_str(), r.hasLyrics ? "  [lyrics]" : "");
  }
  for (int k = 0; k < 5; ++k) {
    const virelo::GroupChain& chain = c.chain(kKinds[k]);
    // The text form skips empty chains, while the JSON form still writes an empty array for them.
    if (chain.empty()) continue;
    std::printf("%s:\n", kKindNames[k]);
    for (const auto& g : chain) {
      std::printf("  %s (%zu):", groupName(*g).c_str(), g->size());
      for (const SongRecord* r : g->members()) std::printf(" %d", c.indexOf(r));
      std::printf("\n");
    }
  }
  // The recordings heading appears only when there is at least one recording.
  if (c.recordings().size() == 0) return;
  std::printf("recordings:\n");
  for (const SongRecord* r : c.recordings().members()) std::printf("  %s\n", ForTerminal(r->path).c_str());
}

}  // namespace

const char* PlayerKindWord(std::uint32_t diskKind) {
  return diskKind == virelo::kDiskKindHarddisk ? "HARDDISK" : diskKind == virelo::kDiskKindFlash ? "FLASH" : "none";
}

// Drops a CR only when an LF follows it; a lone CR is kept. For example, "a\r\nb" becomes "a\nb",
// and "a\rb" stays as it is.
std::string WithNewlines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

int PlayerShow(const CommandLine& call) {
  // Only the two words "player show" are accepted; any further word is a usage error.
  if (call.words().size() != 2) return Usage("player show takes only --json");
  SelectMachineOf(call);
  PlayerSession session(std::nullopt);
  if (!session.present()) return Fail("no player found");
  // When ready() is false the session has already printed why, so the command only returns the
  // status.
  if (!session.ready()) return 1;
  if (call.flag("json"))
    showJson(session.player(), session.device());
  else
    showText(session.player(), session.device());
  return 0;
}

}  // namespace kl570
