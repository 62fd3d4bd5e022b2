// The record's fields as id3lib reads them: the frames of ID3v2 tags of
// versions 2.2 and 2.3 over the fields of an ID3v1 tag.
#pragma once

#include <id3/reader.h>
#include <id3/tag.h>

#include "music/core/record_builder_tag_fields.h"

namespace virelo {

struct Id3libFields {
  TagFields fields;
  // A frame the record takes holds text in an encoding of version 2.4
  // (UTF-16BE, UTF-8), which id3lib keeps but cannot give back whole; that
  // field is left out here.
  bool needsTagLib = false;
};

// Reads the fields of a tag linked over the reader. Title, album and genre
// from their frames; the artist from the lead artist, else the band,
// conductor or composer. Latin-1 text comes as its bytes; UTF-16 text,
// marked with its byte order or not, is converted to the machine's code
// page.
Id3libFields ReadTagFieldsWithId3lib(const ID3_Tag& tag, ID3_Reader& reader);

}  // namespace virelo
