// Message 0x40C as the main frame answers it: a transfer worker asks the
// user-interface thread to build the SongRecord of a file, because the
// record builder (and the media layer under it) runs on that thread only.
#pragma once

#include <string>

#include "music/core/song_record.h"

namespace virelo {

class RecordBuildRequests {
 public:
  virtual ~RecordBuildRequests() = default;
  // On the user-interface thread; true when the record was built.
  virtual bool onBuildSongRecord(const std::string& path, SongRecord& record) = 0;
};

// The frame's answer: the record builder.
class RecordBuilderFrame : public RecordBuildRequests {
 public:
  bool onBuildSongRecord(const std::string& path, SongRecord& record) override;
};

}  // namespace virelo
