// kl570 library add [--list NAME] PATH... | remove PATH... | show [--json]
#include <cstdio>
#include <unordered_map>

#include "music/core/file_utils.h"
#include "music/core/genre_names.h"
#include "music/core/record_builder.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/list_file_report.h"
#include "tools/kl570/pc_library.h"

namespace kl570 {
namespace {

using virelo::GroupKind;
using virelo::SongGroup;
using virelo::SongRecord;

// Paths are compared under win::FoldCase, so names that differ only in letter case map to one
// song.
std::string folded(const std::string& path) { return win::FoldCase(path); }

// The library's songs by path, letter case aside.
class SongsByPath {
 public:
  explicit SongsByPath(virelo::MusicCollection& c) {
    // emplace keeps the first record when two songs fold to the same path.
    for (SongRecord* r : c.allSongs().members()) songs_.emplace(folded(r->path), r);
  }
  SongRecord* find(const std::string& path) const {
    auto it = songs_.find(folded(path));
    return it == songs_.end() ? nullptr : it->second;
  }
  void add(SongRecord* r) { songs_.emplace(folded(r->path), r); }
  void remove(SongRecord* r) { songs_.erase(folded(r->path)); }

 private:
  std::unordered_map<std::string, SongRecord*> songs_;
};

// words: [0] "library", [1] "add", [2…] the paths, so at least three are needed.
int add(const CommandLine& call) {
  if (call.words().size() < 3) return Usage("library add takes one or more paths");
  PcLibrary library(PcLibrary::Use::Change);
  if (!library.ready()) return 1;
  virelo::MusicCollection& c = library.collection();
  SongGroup* list = nullptr;
  if (auto name = call.value("list")) {
    // List names are looked up in the machine's ANSI code page. A missing list is created before
    // any song is added, so it is saved even when no file is added.
    std::string ansi = win::Utf8ToAnsi(*name);
    list = c.findList(ansi);
    if (!list) {
      if (!c.isValidListName(ansi)) return Fail("not a valid list name: " + *name);
      list = c.addList(ansi);
    }
  }
  SongsByPath known(c);
  int added = 0, skipped = 0;
  for (std::size_t i = 2; i < call.words().size(); ++i) {
    // Each argument expands through MusicFilesOf, and every file is filtered in turn:
    // unrepresentable name, wrong audio kind, already known, unreadable, library full.
    for (const std::string& file : MusicFilesOf(WindowsPathArgument(call.words()[i]))) {
      std::string shown = ForTerminal(file);
      // A name the code page cannot hold comes back with '?' in it, which
      // no Windows name has.
      if (file.find('?') != std::string::npos) {
        std::fprintf(stderr, "skipped %s: its name cannot be written in the machine's code page %u\n", shown.c_str(),
                     win::GetACP());
        ++skipped;
        continue;
      }
      if (virelo::audioKind(file) == 0) {
        std::fprintf(stderr, "skipped %s: not an mp3 or wma file\n", shown.c_str());
        ++skipped;
        continue;
      }
      if (SongRecord* song = known.find(file)) {
        // A song already in the library is only put on the list, and it counts as skipped even
        // when it gets listed.
        if (list && list->add(song)) std::printf("listed  %s\n", shown.c_str());
        ++skipped;
        continue;
      }
      SongRecord record;
      if (!virelo::BuildSongRecord(file, record)) {
        std::fprintf(stderr, "skipped %s: no readable song information\n", shown.c_str());
        ++skipped;
        continue;
      }
      // A null result is treated as the library being full.
      SongRecord* song = c.addSong(record, list, false);
      if (!song) {
        std::fprintf(stderr, "skipped %s: the library is full\n", shown.c_str());
        ++skipped;
        continue;
      }
      // Recording the new song keeps a later argument naming the same file from adding it twice.
      known.add(song);
      std::printf("added   %s\n", shown.c_str());
      ++added;
    }
  }
  // The collection is saved even when nothing was added, so a newly created list is kept.
  if (!c.save()) return Fail("cannot save " + ForTerminal(c.listFilePath()));
  ReportListFileSave(c);
  std::printf("%d added, %d skipped; the library holds %d songs\n", added, skipped, c.songCount());
  return 0;
}

int remove(const CommandLine& call) {
  if (call.words().size() < 3) return Usage("library remove takes one or more paths");
  PcLibrary library(PcLibrary::Use::Change);
  if (!library.ready()) return 1;
  virelo::MusicCollection& c = library.collection();
  SongsByPath known(c);
  // A path not in the library sets exit status 1, but the other paths are still removed and the
  // library is saved.
  int removed = 0, rc = 0;
  for (std::size_t i = 2; i < call.words().size(); ++i) {
    std::string path = WindowsPathArgument(call.words()[i]);
    SongRecord* song = known.find(path);
    if (!song) {
      std::fprintf(stderr, "kl570: %s is not in the library\n", ForTerminal(path).c_str());
      rc = 1;
      continue;
    }
    // known.remove reads song->path, so it runs before the collection drops the record.
    known.remove(song);
    c.removeSong(song);
    ++removed;
  }
  if (!c.save()) return Fail("cannot save " + ForTerminal(c.listFilePath()));
  ReportListFileSave(c);
  std::printf("%d removed; the library holds %d songs\n", removed, c.songCount());
  return rc;
}

std::string groupName(const SongGroup& g) {
  // Genre groups are named from their number. An unknown genre or an empty list name shows as
  // "NULL".
  if (g.kind() == GroupKind::Genre) {
    const char* name = virelo::GenreName(g.genre());
    return name ? name : "NULL";
  }
  std::string n(g.name());
  return n.empty() ? "NULL" : ForTerminal(n);
}

// For example, 185000 ms gives 3 minutes and 185 % 60 = 5 seconds, so "3:05".
std::string minutes(std::int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60));
  return buf;
}

void songJson(JsonWriter& j, const SongRecord& r, int index) {
  j.beginObject()
      .key("index").value(index)
      .key("path").value(ForTerminal(r.path))
      .key("fileNumber").value(r.fileNumber)
      .key("nameOffset").value(static_cast<int>(r.nameOffset))
      .key("title").value(ForTerminal(r.title))
      .key("artist").value(ForTerminal(r.artist))
      .key("album").value(ForTerminal(r.album))
      .key("genre").value(r.genre)
      .key("durationMs").value(r.durationMs)
      .key("bitRate").value(r.bitRate)
      .key("sampleRate").value(r.sampleRate)
      .key("fileSize").value(r.fileSize)
      .key("hasLyrics").value(r.hasLyrics != 0)
      .endObject();
}

int show(const CommandLine& call) {
  PcLibrary library;
  virelo::MusicCollection& c = library.collection();
  // kinds and names are paired by position, and both loops below use the first five of each.
  static const GroupKind kinds[] = {GroupKind::UserList, GroupKind::Title, GroupKind::Artist, GroupKind::Album,
                                    GroupKind::Genre};
  static const char* const names[] = {"lists", "titles", "artists", "albums", "genres"};
  if (call.flag("json")) {
    JsonWriter j;
    j.beginObject().key("listFile").value(ForTerminal(c.listFilePath())).key("songs").beginArray();
    for (int i = 0; i < c.songCount(); ++i) songJson(j, *c.songAt(i), i);
    j.endArray();
    // JSON always writes all five group arrays, even empty ones. The text form below skips empty
    // chains.
    for (int k = 0; k < 5; ++k) {
      j.key(names[k]).beginArray();
      for (const auto& g : c.chain(kinds[k])) {
        j.beginObject().key("name").value(groupName(*g)).key("members").beginArray();
        for (const SongRecord* r : g->members()) j.value(c.indexOf(r));
        j.endArray().endObject();
      }
      j.endArray();
    }
    j.endObject();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  virelo::GroupStatistics all = virelo::MusicCollection::statistics(c.allSongs());
  std::printf("PC library %s: %lld songs, %s, %.1f MiB\n", ForTerminal(c.listFilePath()).c_str(),
              static_cast<long long>(all.count), minutes(all.durationMs).c_str(), all.bytes / 1048576.0);
  for (int i = 0; i < c.songCount(); ++i) {
    const SongRecord& r = *c.songAt(i);
    // bitRate is in bit/s and is shown divided by 1000, so 128000 shows as 128 kbit/s.
    std::printf("%4d  %-30s %-20s %-20s %6s %3d kbit/s %s%s\n", i, ForTerminal(r.title).c_str(),
                ForTerminal(r.artist).c_str(), ForTerminal(r.album).c_str(), minutes(r.durationMs).c_str(),
                r.bitRate / 1000, ForTerminal(r.path).c_str(), r.hasLyrics ? "  [lyrics]" : "");
  }
  for (int k = 0; k < 5; ++k) {
    const virelo::GroupChain& chain = c.chain(kinds[k]);
    if (chain.empty()) continue;
    std::printf("%s:\n", names[k]);
    for (const auto& g : chain) {
      std::printf("  %s (%zu):", groupName(*g).c_str(), g->size());
      for (const SongRecord* r : g->members()) std::printf(" %d", c.indexOf(r));
      std::printf("\n");
    }
  }
  return 0;
}

}  // namespace

int RunLibrary(const CommandLine& call) {
  // The machine is selected before dispatch, so every subcommand opens that machine's library.
  // show takes no further words.
  SelectMachineOf(call);
  const auto& w = call.words();
  if (w.size() >= 2 && w[1] == "add") return add(call);
  if (w.size() >= 2 && w[1] == "remove") return remove(call);
  if (w.size() == 2 && w[1] == "show") return show(call);
  return Usage("library takes add, remove or show");
}

}  // namespace kl570
