// Looks at the ID3v2 tags at the start of an MP3 file before id3lib is let
// near them. id3lib 3.8.3 trusts the sizes a tag declares: a compressed
// frame makes it allocate what the frame claims it inflates to and write a
// 64-bit length through a 32-bit field, and encrypted frames and sizes
// beyond the tag lead it astray the same way. A tag that holds any of these
// is left out; the song keeps what its MPEG header and ID3v1 tag give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace virelo {

struct Id3v2Screen {
  // Where the leading ID3v2 tags end (0 when the file starts with none).
  std::uint64_t tagsEnd = 0;
  // True when every leading tag may be given to id3lib's ID3v2 parser.
  bool linkable = true;
  // The first tag's major version (2, 3 or 4) and where it ends; 0 and 0
  // when the file does not start with a well-formed tag that it holds whole.
  int firstVersion = 0;
  std::uint64_t firstTagEnd = 0;
};

// Reads `length` bytes at `offset` into buffer; the bytes actually read.
using Id3ReadAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t* buffer, std::size_t length)>;

// Screens the tags at the start of a file of fileSize bytes. A file whose
// first bytes are "ID3" without a well-formed header is not linkable, with
// tagsEnd 0: id3lib is then told to leave ID3v2 alone.
Id3v2Screen ScreenLeadingId3v2(const Id3ReadAt& readAt, std::uint64_t fileSize);

}  // namespace virelo
