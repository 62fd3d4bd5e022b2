// What kl570 tells about a list file it works on: that another program of
// the kit holds it, that it could not be read whole (and where the old one
// was kept when it was replaced), and songs a player took back.
#pragma once

#include "music/core/music_collection.h"

namespace kl570 {

// After a load: false (with the message printed) when the player's drive
// shows no file system or the list file is in use by another program of
// the kit; warnings for a damaged list file and
// for songs taken back.
bool ListFileReady(const virelo::MusicCollection& collection);

// After a save: where a damaged list file was kept.
void ReportListFileSave(const virelo::MusicCollection& collection);

}  // namespace kl570
