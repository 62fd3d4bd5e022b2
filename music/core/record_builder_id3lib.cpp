#include "music/core/record_builder_id3lib.h"

#include <id3/misc_support.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "music/core/genre_names.h"
#include "music/core/record_builder_text.h"
#include "platform/win/codepage.h"

namespace virelo {

namespace {

// The text of a frame as id3lib holds it, in the machine's code page;
// nullopt for text id3lib cannot give back. Latin-1 text comes as its
// bytes: the record takes them as bytes of the machine's code page, which
// is what Chinese programs of the player's time wrote there. id3lib keeps
// UTF-16 big-endian, turning text whose byte-order mark says little-endian;
// text without a mark it keeps as it was written, so its order is guessed.
// The encodings of version 2.4 (UTF-16BE, UTF-8) it holds but cannot give
// back whole.
std::optional<std::string> FrameText(const ID3_Frame& frame) {
  ID3_Field* field = frame.GetField(ID3FN_TEXT);
  if (!field) return std::string();
  switch (field->GetEncoding()) {
    case ID3TE_ISO8859_1: {
      std::string text(field->Size(), '\0');
      text.resize(field->Get(text.data(), text.size()));
      return text;
    }
    case ID3TE_UTF16: {
      const unicode_t* unicode = field->GetRawUnicodeText();
      if (!unicode) return std::string();
      std::string_view bytes(reinterpret_cast<const char*>(unicode), field->Size());
      bool marked = frame.GetDataSize() == 1 + 2 + field->Size();  // encoding, mark, text
      return win::Utf8ToAnsi(Utf16ToUtf8(bytes, marked || LooksBigEndian(bytes)));
    }
    default:
      return std::nullopt;
  }
}

bool HoldsTextOfVersion24(const ID3_Frame& frame) {
  ID3_Field* field = frame.GetField(ID3FN_TEXT);
  return field && (field->GetEncoding() == ID3TE_UTF16BE || field->GetEncoding() == ID3TE_UTF8);
}

// The tag's genre number ("(17)", as id3lib gives an ID3v1 genre); a tag
// that names its genre only by text ("Rock", as LAME and later taggers
// write it) gets the number of that name.
std::int32_t GenreOf(const ID3_Tag& tag) {
  std::size_t number = ID3_GetGenreNum(&tag);
  if (number < static_cast<std::size_t>(kGenreCount) && GenreName(static_cast<std::int32_t>(number))) {
    return static_cast<std::int32_t>(number);
  }
  std::unique_ptr<char[]> text(ID3_GetGenre(&tag));
  return text ? GenreNumberOf(text.get()) : -1;
}

struct Fields {
  Id3libFields read;
  bool holdsUtf16 = false;
};

Fields fieldsOf(const ID3_Tag& tag) {
  Fields out;
  // The first of the frames the tag has.
  auto take = [&](std::optional<std::string>& field, std::initializer_list<ID3_FrameID> ids) {
    for (ID3_FrameID id : ids) {
      const ID3_Frame* frame = tag.Find(id);
      if (!frame) continue;
      field = FrameText(*frame);
      out.read.needsTagLib |= !field;
      ID3_Field* text = frame->GetField(ID3FN_TEXT);
      out.holdsUtf16 |= text && text->GetEncoding() == ID3TE_UTF16;
      return;
    }
  };
  take(out.read.fields.title, {ID3FID_TITLE});
  take(out.read.fields.artist, {ID3FID_LEADARTIST, ID3FID_BAND, ID3FID_CONDUCTOR, ID3FID_COMPOSER});
  take(out.read.fields.album, {ID3FID_ALBUM});
  if (const ID3_Frame* genre = tag.Find(ID3FID_CONTENTTYPE)) {
    if (HoldsTextOfVersion24(*genre)) {
      out.read.needsTagLib = true;
    } else {
      out.read.fields.genre = GenreOf(tag);
    }
  }
  return out;
}

}  // namespace

Id3libFields ReadTagFieldsWithId3lib(const ID3_Tag& tag, ID3_Reader& reader) {
  Fields fields = fieldsOf(tag);
  if (fields.holdsUtf16 && tag.GetAppendedBytes() > 0) {
    // Merging an ID3v1 or Lyrics3 tag, id3lib reads each ID3v2 text it
    // weighs through Latin-1 and back, which spoils UTF-16 text: the ID3v2
    // tag is read again alone.
    ID3_Tag alone;
    reader.setCur(reader.getBeg());
    alone.Link(reader, ID3TT_ID3V2);
    fields.read.fields.takeGiven(fieldsOf(alone).read.fields);
  }
  return fields.read;
}

}  // namespace virelo
