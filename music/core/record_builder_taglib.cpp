/*
 * Reads the title, artist, album and genre from an ID3v2 tag held in memory by wrapping its bytes
 * in a TagLib byte stream and parsing them as an MPEG file. textOf takes the first listed frame id
 * that is present, and firstValue turns that frame's first value into code-page text. genreOf
 * scans the TCON values through genreOfValue. A field whose frames are all absent stays nullopt; a
 * TCON frame that names no genre gives -1.
 */
#include "music/core/record_builder_taglib.h"

#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

#include <initializer_list>

#include "music/core/genre_names.h"
#include "platform/win/codepage.h"

namespace virelo {

namespace {

using TagLib::ID3v2::TextIdentificationFrame;

const TextIdentificationFrame* textFrame(const TagLib::ID3v2::Tag& tag, const char* id) {
  const TagLib::ID3v2::FrameListMap& frames = tag.frameListMap();
  auto found = frames.find(TagLib::ByteVector(id));
  // An id mapped to an empty list counts as absent, like a missing id.
  if (found == frames.end() || found->second.isEmpty()) return nullptr;
  // The cast gives null when the first frame of this id is not a text frame, and textOf then tries
  // the next id.
  return dynamic_cast<const TextIdentificationFrame*>(found->second.front());
}

std::string firstValue(const TextIdentificationFrame& frame) {
  TagLib::StringList values = frame.fieldList();
  if (values.isEmpty()) return {};
  // Latin-1 text is passed on as its raw bytes; any other encoding goes through UTF-8 to the code
  // page.
  if (frame.textEncoding() == TagLib::String::Latin1) return values.front().to8Bit(false);
  return win::Utf8ToAnsi(values.front().to8Bit(true));
}

// The first of the frames the tag has.
std::optional<std::string> textOf(const TagLib::ID3v2::Tag& tag, std::initializer_list<const char*> ids) {
  for (const char* id : ids)
    if (const TextIdentificationFrame* frame = textFrame(tag, id)) return firstValue(*frame);
  return std::nullopt;
}

bool isNumber(std::string_view text) {
  // At most three digits, so the parsed number stays below 1000 and cannot overflow.
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "17", "(17)", "(17)Rock" or "Rock"; -1 when the value names no genre.
std::int32_t genreOfValue(std::string_view value) {
  std::string_view number = value;
  std::string_view name = value;
  std::size_t close = value.find(')');
  // "(17)Rock" gives number "17" and name "Rock"; without a leading parenthesis the whole value is
  // tried both as a number and as a name.
  if (value.starts_with('(') && close != std::string_view::npos) {
    number = value.substr(1, close - 1);
    name = value.substr(close + 1);
  }
  if (isNumber(number)) {
    std::int32_t genre = 0;
    for (char c : number) genre = genre * 10 + (c - '0');
    // When the number is not below kGenreCount or GenreName gives nothing, the text after the
    // parentheses (or the whole value) is matched by name instead.
    if (genre < kGenreCount && GenreName(genre)) return genre;
  }
  return GenreNumberOf(name);
}

std::optional<std::int32_t> genreOf(const TagLib::ID3v2::Tag& tag) {
  const TextIdentificationFrame* frame = textFrame(tag, "TCON");
  if (!frame) return std::nullopt;
  for (const TagLib::String& value : frame->fieldList()) {
    // The value goes in as UTF-8 whatever the frame's encoding.
    std::int32_t genre = genreOfValue(value.to8Bit(true));
    if (genre >= 0) return genre;
  }
  // The frame exists but none of its values names a genre.
  return -1;
}

}  // namespace

TagFields ReadTagFieldsWithTagLib(std::string_view tag) {
  TagFields fields;
  TagLib::ByteVectorStream stream(TagLib::ByteVector(tag.data(), static_cast<unsigned int>(tag.size())));
  // The false argument tells TagLib not to read audio properties; only the tag is parsed.
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  // A failed parse or a stream without an ID3v2 tag leaves every field nullopt.
  const TagLib::ID3v2::Tag* id3v2 = file.isValid() ? file.ID3v2Tag() : nullptr;
  if (!id3v2) return fields;
  fields.title = textOf(*id3v2, {"TIT2"});
  fields.artist = textOf(*id3v2, {"TPE1", "TPE2", "TPE3", "TCOM"});
  fields.album = textOf(*id3v2, {"TALB"});
  fields.genre = genreOf(*id3v2);
  return fields;
}

}  // namespace virelo
