// What the `kl570 cd` commands share: the CD module loaded as the music
// manager loads it, and the disc found as its detection finds it (the
// drive --drive N names, else the first drive that holds one).
#pragma once

#include <string>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_manager.h"
#include "music/cd/cddb_http.h"
#include "tools/kl570/command_line.h"

namespace kl570 {

class CdSession {
 public:
  explicit CdSession(const CommandLine& call);
  // The module and its drives; false with the message printed.
  bool loaded();
  // The disc's record; false with the message printed.
  bool findDisc();
  virelo::CdManager& cd() { return cd_; }
  virelo::CdDisc& disc() { return disc_; }
  // Drive names without their padding.
  static std::string NameOf(const virelo::CdDrive& drive);

 private:
  const CommandLine& call_;
  virelo::CdManager cd_;
  virelo::CdDisc disc_;
  int loadResult_ = -1;
};

// The freedb server of the installation, or the one --server names;
// false with the usage printed.
bool ServerOfCall(const CommandLine& call, virelo::CddbServer& server);

// "mm:ss" of a length in milliseconds.
std::string MinutesSeconds(std::int64_t ms);

}  // namespace kl570
