// The record's fields from the ID3v2 tags id3lib 3.8.3 cannot read, through
// TagLib: tags of version 2.4, and text in the encodings version 2.4 brought
// (UTF-16BE, UTF-8), which some programs write into older tags too.
#pragma once

#include <string_view>

#include "music/core/record_builder_tag_fields.h"

namespace virelo {

// Reads one whole ID3v2 tag as the file holds it (header, frames and any
// footer). Title, album and genre from their frames; the artist from the
// lead artist, else the band, conductor or composer. A frame with several
// values gives its first; a genre its first value that names one of the
// list ("17", "(17)" or "Rock"). Latin-1 text comes as its bytes, as
// id3lib gives it; Unicode text is converted to the machine's code page.
TagFields ReadTagFieldsWithTagLib(std::string_view tag);

}  // namespace virelo
