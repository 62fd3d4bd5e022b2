// The audio CD as the library tree sees it: disc detection over the CD
// manager, the disc record while a disc is present, its lookup and the
// AudioCd collection that shows its tracks.
#pragma once

#include <memory>
#include <string>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_manager.h"
#include "music/cd/freedb_lookup.h"
#include "music/core/music_collection.h"

namespace virelo {

enum class DiscChange { None, Arrived, Removed };

class AudioCd {
 public:
  AudioCd(CdManager& cd, MusicCollection& collection, CddbServer server);
  ~AudioCd();

  // Asks the drives as the times of detection call for (see detectDisc in
  // the CD module): on arrival the record is built with its disc ID, the
  // collection filled with "Track %02d" records under "Audio CD" and the
  // lookup started (its end reaches `lookupDone`, on its own thread); on
  // removal the lookup is stopped, the record dropped and the collection
  // cleared.
  DiscChange detectDisc(CdLookup::Done lookupDone = {});
  bool present() const { return present_; }
  const CdDisc& disc() const { return disc_; }
  const std::string& caption() const { return caption_; }

  // The Refresh command while a disc is present.
  bool startLookup(CdLookup::Done lookupDone);
  // What the main window does on 2384 / 8: forgets the thread; after a
  // success it detects again and renames the tracks.
  void lookupFinished(int result);
  CdLookup& lookup() { return lookup_; }

 private:
  CdManager& cd_;
  MusicCollection& collection_;
  CddbServer server_;
  CdLookup lookup_;
  bool present_ = false;
  CdDisc disc_;
  std::string caption_ = "Audio CD";
};

}  // namespace virelo
