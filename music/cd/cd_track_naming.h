// The song records of the audio CD: "Track %02d" until freedb names them,
// then the titles (with an artist of their own after "Artist / Title").
#pragma once

#include "music/cd/cd_disc.h"
#include "music/core/music_collection.h"
#include "music/core/song_record.h"

namespace virelo {

SongRecord nameCdTrack(const CdDisc& disc, int track);

// Fills the AudioCd collection with one record per track (in table order).
void FillAudioCdCollection(MusicCollection& cd, const CdDisc& disc);
// Names every track record of the collection again from the disc record.
void refreshCdNames(MusicCollection& cd, const CdDisc& disc);

// The branch caption: the disc title when there is one, else "Audio CD".
std::string CdCaption(const CdDisc& disc);

}  // namespace virelo
