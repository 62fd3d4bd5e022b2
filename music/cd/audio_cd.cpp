/*
 * Tracks whether an audio CD is present and keeps the disc record, caption and collection in step
 * with it; a finished lookup runs detection again before renaming tracks.
 */
#include "music/cd/audio_cd.h"

#include "music/cd/cd_result_codes.h"
#include "music/cd/cd_track_naming.h"

namespace virelo {

AudioCd::AudioCd(CdManager& cd, MusicCollection& collection, CddbServer server)
    : cd_(cd), collection_(collection), server_(std::move(server)) {}

AudioCd::~AudioCd() { lookup_.stopLookup(); }

DiscChange AudioCd::detectDisc(CdLookup::Done lookupDone) {
  bool was = present_;
  bool now = cd_.unitReady() == kUnitReady;
  // With no disc before or now, the other drives are tried; the first ready one stays active.
  if (!was && !now) {
    int active = cd_.activeDrive();
    for (int i = 0; i < cd_.driveCount() && !now; ++i) {
      if (i == active) continue;
      cd_.setActiveDrive(i);
      now = cd_.unitReady() == kUnitReady;
    }
  }
  if (!was && now) {
    // A ready unit counts only once its TOC reads and holds tracks; otherwise present_ stays false
    // and the next call retries.
    now = false;
    if (cd_.readToc() == kCdOk) {
      disc_ = BuildCdDisc(cd_.toc());
      now = DiscHasTracks(disc_);
    }
  }
  present_ = now;
  if (now == was) return DiscChange::None;
  if (now) {
    caption_ = "Audio CD";
    // A fresh branch for the disc, then its tracks.
    collection_.load(caption_);
    FillAudioCdCollection(collection_, disc_);
    startLookup(std::move(lookupDone));
    return DiscChange::Arrived;
  }
  lookup_.stopLookup();
  disc_ = CdDisc{};
  caption_ = "Audio CD";
  collection_.clear(true);
  return DiscChange::Removed;
}

bool AudioCd::startLookup(CdLookup::Done lookupDone) {
  if (!present_) return false;
  return lookup_.startLookup(server_, disc_, std::move(lookupDone));
}

void AudioCd::lookupFinished(int result) {
  lookup_.forget();
  if (result != kLookupSucceeded || !present_) return;
  // If the disc is still present this returns None and leaves the collection as it is; if the disc
  // is gone, the collection is cleared.
  detectDisc();
  if (!present_) return;
  caption_ = CdCaption(disc_);
  refreshCdNames(collection_, disc_);
}

}  // namespace virelo
