/*
 * Answers a record-build request by passing the path and record straight to BuildSongRecord and
 * returning its verdict.
 */
#include "music/core/transfer_record_request.h"

#include "music/core/record_builder.h"

namespace virelo {

bool RecordBuilderFrame::onBuildSongRecord(const std::string& path, SongRecord& record) {
  return BuildSongRecord(path, record);
}

}  // namespace virelo
