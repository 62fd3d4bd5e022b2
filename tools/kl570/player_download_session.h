// What the transfer commands of kl570 (player download, add-files, delete,
// upload-recordings) share: the PC library and the detected player's
// collection, the transfer environment with a headless dialog drawn on the
// terminal, and the report that ends each command.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/core/player_commands.h"
#include "music/core/player_device.h"
#include "music/core/transfer_progress_dialog.h"
#include "music/core/transfer_record_request.h"
#include "music/core/transfer_ui_thread.h"
#include "music/core/virelo_library_services.h"
#include "tools/kl570/command_line.h"
#include "tools/kl570/pc_library.h"
#include "tools/kl570/player_download_terminal.h"

namespace kl570 {

class PlayerSession {
 public:
  // Loads the PC library and detects the player as the music manager does;
  // questions get `answer` (or go to the terminal), the file dialog and
  // folder browser get `files` and `folder`.
  PlayerSession(std::optional<int> answer, std::vector<std::string> files = {},
                std::optional<std::string> folder = std::nullopt);
  ~PlayerSession();

  bool present() const { return device_.present != 0; }
  // False (with the message printed) when the player's list file could not
  // be had: another program of the kit is changing it.
  bool ready() const { return ready_; }
  virelo::MusicCollection& pc() { return library_.collection(); }
  virelo::MusicCollection& player() { return player_; }
  virelo::PlayerCommandContext& context() { return context_; }
  const virelo::PlayerDevice& device() const { return device_; }
  virelo::VireloLibraryServices& services() { return services_; }

  // Prints what the command did and gives the exit status: 0 when it ran
  // to its end and its list file was written.
  int report(const virelo::PlayerCommandResult& result);

 private:
  PcLibrary library_;
  virelo::VireloLibraryServices services_;
  virelo::MusicCollection player_;
  virelo::PlayerDevice device_;
  virelo::HeadlessUiThread ui_;
  TerminalProgress progress_;
  virelo::HeadlessProgressDialog dialog_;
  virelo::RecordBuilderFrame frame_;
  virelo::TransferEnvironment environment_;
  virelo::PlayerCommandContext context_;
  bool ready_ = false;
};

// --yes gives IDYES, --no IDNO, neither nothing; false when both are given.
bool AnswerOf(const CommandLine& call, std::optional<int>& answer);

// The words after "player <subcommand>".
std::vector<std::string> ArgumentsOf(const CommandLine& call);

// The songs of a group whose path (or, with byName, file name) equals one
// of the arguments, letter case aside, in the order given; the arguments
// that name none are added to `unknown`.
std::vector<const virelo::SongRecord*> SongsNamed(const virelo::SongGroup& group,
                                                  const std::vector<std::string>& arguments, bool byName,
                                                  std::vector<std::string>& unknown);

// The player list of that name, made when missing; nullptr (with the
// message printed) when the player has no lists or the name is not valid.
virelo::SongGroup* PlayerListNamed(virelo::MusicCollection& player, const std::string& utf8Name, bool create);

int PlayerDownload(const CommandLine& call);
int PlayerAddFiles(const CommandLine& call);
int PlayerDelete(const CommandLine& call);
int PlayerUploadRecordings(const CommandLine& call);

}  // namespace kl570
