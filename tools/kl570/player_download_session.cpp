/*
 * Gathers what a player command needs, each piece built from the one before: the library's
 * services, the player collection, a headless progress dialog forwarding to progress_, the
 * environment and the command context. The constructor installs a terminal interaction for
 * prompts, detects the player and checks its list file; a command then runs through context() and
 * report prints the result and returns the exit code. The interaction stays installed until the
 * destructor clears it. The helpers turn command words into a preset answer, the arguments, song
 * records and player lists.
 */
#include "tools/kl570/player_download_session.h"

#include <cstdio>
#include <unordered_map>

#include "music/core/music_collection_text.h"
#include "music/core/player_detection.h"
#include "platform/win/codepage.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/list_file_report.h"

namespace kl570 {

PlayerSession::PlayerSession(std::optional<int> answer, std::vector<std::string> files,
                             std::optional<std::string> folder)
    : services_(library_.app()),
      player_(services_),
      dialog_(ui_, [this](const virelo::TransferDialogState& s, virelo::HeadlessProgressDialog& d) { progress_(s, d); }),
      environment_{ui_, dialog_, frame_, services_},
      context_{library_.collection(), player_, false, environment_, nullptr, {}} {
  // The interaction is set before detection and the list-file check, so it is in place for any
  // prompt during them; --yes or --no preset its answer.
  win::SetInteraction(std::make_shared<TerminalInteraction>(answer, std::move(files), std::move(folder)));
  player_.holdListFileWhileLoaded();
  virelo::RunPlayerDetection(device_, player_);
  context_.playerPresent = device_.present != 0;
  // Ready needs both a present player and a list file that ListFileReady accepts.
  ready_ = present() && ListFileReady(player_);
}

PlayerSession::~PlayerSession() { win::SetInteraction(nullptr); }

// Returns 0 only for a finished transfer whose list file was saved; nothing run, a failed save or
// any other transfer end gives 1. The terminal mutex keeps these lines from mixing with other
// terminal output.
int PlayerSession::report(const virelo::PlayerCommandResult& result) {
  std::lock_guard lock(TerminalMutex());
  if (!result.ran) {
    std::printf("nothing done\n");
    return 1;
  }
  const char* end = "";
  switch (result.transfer.end) {
    case virelo::TransferEnd::Finished: break;
    case virelo::TransferEnd::Cancelled: end = " (cancelled)"; break;
    case virelo::TransferEnd::NoRoom: end = " (stopped: no room on the player, or the player is gone)"; break;
    case virelo::TransferEnd::CopyFailed: end = " (stopped: a file could not be copied)"; break;
    case virelo::TransferEnd::NotStarted: end = " (the transfer could not start)"; break;
  }
  // Counts are printed only when something ran.
  if (result.runs > 0)
    std::printf("%d added, %d skipped%s\n", result.transfer.added, result.transfer.skipped, end);
  if (!result.saved) {
    // What the player lists is what its list file holds, not what this
    // run would have written.
    // A list file that was read at the start and cannot be read now went
    // with the player (pulled out): what it lists is not known.
    virelo::ListFileContents listed;
    std::string file = ForTerminal(player_.listFilePath());
    // A list file that reads as missing now but did not at the start means the player may be gone;
    // otherwise the count comes from the file as read again.
    if (virelo::readListFile(player_.listFilePath(), listed) == virelo::ListFileRead::Missing &&
        player_.listFileRead() != virelo::ListFileRead::Missing)
      std::fprintf(stderr, "kl570: cannot write %s, nor read it again: the player may be gone\n", file.c_str());
    else
      std::fprintf(stderr, "kl570: cannot write %s; it lists %d songs\n", file.c_str(),
                   static_cast<int>(listed.songs.size()));
    return 1;
  }
  ReportListFileSave(player_);
  std::printf("the player %s holds %d songs and %d recordings\n", ForTerminal(device_.name).c_str(),
              player_.songCount(), static_cast<int>(player_.recordings().size()));
  return result.transfer.end == virelo::TransferEnd::Finished ? 0 : 1;
}

bool AnswerOf(const CommandLine& call, std::optional<int>& answer) {
  if (call.flag("yes") && call.flag("no")) return false;
  if (call.flag("yes")) answer = win::IDYES;
  if (call.flag("no")) answer = win::IDNO;
  return true;
}

// Skips the command and subcommand words: {"player", "delete", "a.mp3"} gives {"a.mp3"}.
std::vector<std::string> ArgumentsOf(const CommandLine& call) {
  const auto& w = call.words();
  return w.size() > 2 ? std::vector<std::string>(w.begin() + 2, w.end()) : std::vector<std::string>{};
}

std::vector<const virelo::SongRecord*> SongsNamed(const virelo::SongGroup& group,
                                                  const std::vector<std::string>& arguments, bool byName,
                                                  std::vector<std::string>& unknown) {
  win::UINT cp = win::GetACP();
  std::unordered_map<std::string, const virelo::SongRecord*> byKey;
  for (const virelo::SongRecord* r : group.members()) {
    // emplace keeps the first record under a key, so when two songs share a folded path or file
    // name the first member wins.
    byKey.emplace(virelo::foldedName(virelo::pathOf(*r), cp), r);
    if (byName) byKey.emplace(virelo::foldedName(virelo::fileNamePartOf(*r), cp), r);
  }
  std::vector<const virelo::SongRecord*> songs;
  for (const std::string& argument : arguments) {
    std::string ansi = win::Utf8ToAnsi(argument);
    auto it = byKey.find(virelo::foldedName(ansi, cp));
    // When names are not accepted, a miss is tried once more as the Windows form of the path.
    if (it == byKey.end() && !byName) it = byKey.find(virelo::foldedName(WindowsPathArgument(argument), cp));
    if (it == byKey.end())
      unknown.push_back(argument);
    else
      songs.push_back(it->second);
  }
  return songs;
}

virelo::SongGroup* PlayerListNamed(virelo::MusicCollection& player, const std::string& utf8Name, bool create) {
  std::string name = win::Utf8ToAnsi(utf8Name);
  // An existing list is returned even when create is set; creating needs a disk player and a valid
  // name, and each failure prints a message and returns null.
  if (virelo::SongGroup* list = player.findList(name)) return list;
  if (!create) {
    Fail("the player has no list " + utf8Name);
    return nullptr;
  }
  if (player.kind() != virelo::CollectionKind::DiskPlayer) {
    Fail("this player keeps no lists");
    return nullptr;
  }
  if (!player.isValidListName(name)) {
    Fail("not a valid list name: " + utf8Name);
    return nullptr;
  }
  return player.addList(name);
}

}  // namespace kl570
