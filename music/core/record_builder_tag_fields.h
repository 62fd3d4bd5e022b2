// The fields of a song record that a tag gives, as a tag reader hands them
// to the record builder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace virelo {

struct TagFields {
  // Texts in the machine's ANSI code page, not yet cut; nullopt where the
  // tag has no such frame.
  std::optional<std::string> title, artist, album;
  // The genre number, -1 when the tag's genre names none of the list;
  // nullopt where the tag gives no genre.
  std::optional<std::int32_t> genre;

  // The fields another reader gives replace these.
  void takeGiven(const TagFields& other) {
    if (other.title) title = other.title;
    if (other.artist) artist = other.artist;
    if (other.album) album = other.album;
    if (other.genre) genre = other.genre;
  }
};

}  // namespace virelo
