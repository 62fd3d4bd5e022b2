/*
 * Reads and writes the fixed-size text fields of a SongRecord. Every reader bounds its scan with
 * strnlen, so a field that fills its buffer without a NUL still yields bounded text, and setPath
 * and terminateTexts leave a NUL in each buffer.
 */
#include "music/core/music_collection_text.h"

#include <algorithm>
#include <cstring>

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace virelo {

void terminateTexts(SongRecord& record) {
  // A path that fills its buffer loses its last byte to the NUL.
  if (::strnlen(record.path, sizeof record.path) == sizeof record.path) record.path[sizeof record.path - 1] = 0;
  for (char* field : {record.title, record.artist, record.album})
    if (::strnlen(field, kTagTextLimit + 1) > kTagTextLimit) field[kTagTextLimit] = 0;
}

std::string_view tagText(const char (&field)[32]) { return std::string_view(field, ::strnlen(field, kTagTextLimit)); }

std::string pathOf(const SongRecord& record) {
  return std::string(record.path, ::strnlen(record.path, sizeof record.path));
}

std::string fileNamePartOf(const SongRecord& record) {
  std::string path = pathOf(record);
  // An offset past the path's end is clamped, so the result is an empty name and substr does not
  // throw.
  return path.substr(std::min<std::size_t>(record.nameOffset, path.size()));
}

std::string foldedName(std::string_view name, unsigned codePage) { return win::FoldCase(name, codePage); }

void setPath(SongRecord& record, const std::string& path) {
  std::size_t n = std::min(path.size(), sizeof record.path - 1);
  std::memcpy(record.path, path.data(), n);
  record.path[n] = 0;
}

}  // namespace virelo
