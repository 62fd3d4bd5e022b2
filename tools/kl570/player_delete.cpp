// kl570 player delete (--all | --list NAME | SONG...)
//   --all             every song and list of the player (command 32787)
//   --list NAME       the songs of that player list, from the player (32794)
//   --list NAME SONG  the songs leave the list only (32804 on a list)
//   SONG...           the songs, by path or file name, from the player (32804)
#include "platform/win/codepage.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/player_download_session.h"

namespace kl570 {

int PlayerDelete(const CommandLine& call) {
  std::vector<std::string> songs = ArgumentsOf(call);
  std::optional<std::string> listName = call.value("list");
  if (call.flag("all") == (listName || !songs.empty()))
    return Usage("player delete takes --all, --list NAME or songs");
  std::optional<int> answer;
  if (!AnswerOf(call, answer)) return Usage("--yes and --no exclude each other");
  SelectMachineOf(call);
  PlayerSession session(answer);
  if (!session.present()) return Fail("no player found");
  if (!session.ready()) return 1;
  virelo::PlayerCommandContext& ctx = session.context();
  if (call.flag("all")) return session.report(virelo::ClearAllMusicAndLists(ctx));

  virelo::SongGroup* group = &session.player().allSongs();
  if (listName) {
    group = PlayerListNamed(session.player(), *listName, false);
    if (!group) return 1;
    if (songs.empty()) return session.report(virelo::DeleteNodeMusic(ctx, *group, win::Utf8ToAnsi(*listName)));
  }
  std::vector<std::string> unknown;
  std::vector<const virelo::SongRecord*> chosen = SongsNamed(*group, songs, true, unknown);
  for (const std::string& u : unknown) Fail(u + " is not on the player" + (listName ? " list" : ""));
  if (!unknown.empty()) return 1;
  return session.report(virelo::DeleteSelectedMusic(ctx, *group, chosen));
}

}  // namespace kl570
