/*
 * Checks and reports on a loaded music collection's list file, writing through Fail and stderr.
 * ListFileReady runs after a load. Only its first two checks, an unmounted drive letter and a list
 * file held by another kit program, make it return false. ReportListFileSave runs after a save and
 * only prints where a damaged copy was kept.
 */
#include "tools/kl570/list_file_report.h"

#include <cstdio>

#include "music/core/writer_lock.h"
#include "platform/win/volumes.h"
#include "tools/kl570/commands.h"

namespace kl570 {

bool ListFileReady(const virelo::MusicCollection& collection) {
  std::string file = ForTerminal(collection.listFilePath());
  // On this computer a drive letter stays while its file system is not
  // mounted: one that the system would not mount (a damaged FAT) has no
  // list file to read or write.
  std::string root = collection.listFilePath().substr(0, 3);
  // GetDiskFreeSpaceA with every output null only tests whether the volume answers.
  if (root.size() == 3 && root[1] == ':' && !win::GetDiskFreeSpaceA(root.c_str(), nullptr, nullptr, nullptr, nullptr)) {
    Fail("the player's drive " + ForTerminal(root) +
         " has no file system mounted; if it will not mount, its FAT is damaged: Pendrel /format makes a new one "
         "(what the player held is lost)");
    return false;
  }
  if (collection.listFileBusy()) {
    Fail(file + " is being changed by another program of the kit (it holds " +
         ForTerminal(virelo::WriterLock::lockPathOf(collection.listFilePath())) + "); try again when it has finished");
    return false;
  }
  // A damaged read only warns. The caller goes on with the songs that were read, and this still
  // returns true.
  if (collection.listFileRead() == virelo::ListFileRead::Damaged)
    std::fprintf(stderr,
                 "kl570: warning: %s could not be read whole (%d songs read); before it is written again the old "
                 "file is kept as %s\n",
                 file.c_str(), collection.songCount(),
                 ForTerminal(virelo::listFileBadCopyPath(collection.listFilePath())).c_str());
  if (collection.recoveredSongs() > 0)
    std::fprintf(stderr, "kl570: took back %d song files on the player that its list file did not name\n",
                 collection.recoveredSongs());
  return true;
}

void ReportListFileSave(const virelo::MusicCollection& collection) {
  if (!collection.keptDamagedCopy().empty())
    std::fprintf(stderr, "kl570: the damaged list file was kept as %s\n",
                 ForTerminal(collection.keptDamagedCopy()).c_str());
}

}  // namespace kl570
