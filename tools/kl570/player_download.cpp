// kl570 player download [--list NAME] (--all | --lists | --list-of NAME | SONG...)
//   --all           every PC song whose file exists (command 32775)
//   --lists         each PC user list to the player list of its name (32778)
//   --list-of NAME  one PC user list to the player list of its name (32783)
//   SONG...         PC songs by path (32809)
//   --list NAME     with --all or SONG...: into that player list, made when
//                   missing (a drop onto a player list)
#include "music/core/file_utils.h"
#include "music/core/music_collection_text.h"
#include "platform/win/codepage.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/player_download_session.h"

namespace kl570 {
namespace {

std::vector<const virelo::SongRecord*> existingSongs(const virelo::SongGroup& group) {
  std::vector<const virelo::SongRecord*> songs;
  for (const virelo::SongRecord* r : group.members())
    if (virelo::fileSizeOf(virelo::pathOf(*r)) > 0) songs.push_back(r);
  return songs;
}

}  // namespace

int PlayerDownload(const CommandLine& call) {
  std::vector<std::string> songs = ArgumentsOf(call);
  std::optional<std::string> listOf = call.value("list-of"), target = call.value("list");
  int modes = call.flag("all") + call.flag("lists") + (listOf ? 1 : 0) + (songs.empty() ? 0 : 1);
  if (modes != 1) return Usage("player download takes one of --all, --lists, --list-of NAME or songs");
  if (target && (call.flag("lists") || listOf)) return Usage("--list goes with --all or songs");
  std::optional<int> answer;
  if (!AnswerOf(call, answer)) return Usage("--yes and --no exclude each other");
  SelectMachineOf(call);
  PlayerSession session(answer);
  if (!session.present()) return Fail("no player found");
  if (!session.ready()) return 1;
  virelo::PlayerCommandContext& ctx = session.context();

  if (call.flag("lists")) return session.report(virelo::DownloadAllListsToPlayer(ctx));
  if (listOf) {
    virelo::SongGroup* list = session.pc().findList(win::Utf8ToAnsi(*listOf));
    if (!list) return Fail("the PC library has no list " + *listOf);
    return session.report(virelo::DownloadListToPlayer(ctx, *list));
  }
  std::vector<const virelo::SongRecord*> chosen;
  if (call.flag("all")) {
    if (!target) return session.report(virelo::DownloadAllMusicToPlayer(ctx));
    chosen = existingSongs(session.pc().allSongs());
  } else {
    std::vector<std::string> unknown;
    chosen = SongsNamed(session.pc().allSongs(), songs, false, unknown);
    for (const std::string& u : unknown) Fail(u + " is not in the PC library");
    if (!unknown.empty()) return 1;
  }
  if (!target) return session.report(virelo::DownloadSelectedToPlayer(ctx, chosen));
  virelo::SongGroup* list = PlayerListNamed(session.player(), *target, true);
  if (!list) return 1;
  return session.report(virelo::DropSongsOnPlayerList(ctx, chosen, *list));
}

// The transfer subcommands of `kl570 player`; the others are detection's.
bool IsPlayerTransfer(const CommandLine& call) {
  const auto& w = call.words();
  return w.size() >= 2 && (w[1] == "download" || w[1] == "add-files" || w[1] == "delete" ||
                           w[1] == "upload-recordings");
}

int RunPlayerTransfer(const CommandLine& call) {
  const std::string& what = call.words()[1];
  if (what == "download") return PlayerDownload(call);
  if (what == "add-files") return PlayerAddFiles(call);
  if (what == "delete") return PlayerDelete(call);
  return PlayerUploadRecordings(call);
}

}  // namespace kl570
