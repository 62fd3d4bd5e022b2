#include "music/core/id3v2_screen.h"

#include <cstring>
#include <vector>

namespace virelo {
namespace {

constexpr std::size_t kHeaderBytes = 10;

std::uint32_t syncsafe(const std::uint8_t* b) {
  return (std::uint32_t{b[0]} << 21) | (std::uint32_t{b[1]} << 14) | (std::uint32_t{b[2]} << 7) | b[3];
}

std::uint32_t bigEndian(const std::uint8_t* b, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
  return v;
}

bool isFrameIdCharacter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// An unsynchronised tag stores each FF 00 for an FF.
void resynchronise(std::vector<std::uint8_t>& body) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < body.size(); ++in) {
    body[out++] = body[in];
    if (body[in] == 0xFF && in + 1 < body.size() && body[in + 1] == 0x00) ++in;
  }
  body.resize(out);
}

// Where the frames begin after an extended header; 0 when it is impossible.
std::size_t framesStart(const std::vector<std::uint8_t>& body, int major) {
  if (body.size() < 4) return 0;
  if (major == 3) {
    // The size leaves itself out: 6, or 10 with a CRC.
    std::uint32_t size = bigEndian(body.data(), 4);
    return (size == 6 || size == 10) && size + 4 <= body.size() ? size + 4 : 0;
  }
  for (int i = 0; i < 4; ++i)
    if (body[i] & 0x80) return 0;
  std::uint32_t size = syncsafe(body.data());
  return size >= 6 && size <= body.size() ? size : 0;
}

// True when every frame lies inside the tag and none is compressed or
// encrypted; the walk ends at the padding.
bool framesAreSafe(const std::vector<std::uint8_t>& body, std::size_t pos, int major) {
  const std::size_t header = major == 2 ? 6 : 10;
  const std::size_t idBytes = major == 2 ? 3 : 4;
  while (pos + header <= body.size()) {
    const std::uint8_t* frame = body.data() + pos;
    if (frame[0] == 0) return true;
    for (std::size_t i = 0; i < idBytes; ++i)
      if (!isFrameIdCharacter(frame[i])) return false;
    std::uint32_t size;
    if (major == 2) {
      size = bigEndian(frame + 3, 3);
    } else if (major == 3) {
      size = bigEndian(frame + 4, 4);
      if (frame[9] & 0xC0) return false;  // compressed, encrypted
    } else {
      for (int i = 4; i < 8; ++i)
        if (frame[i] & 0x80) return false;
      size = syncsafe(frame + 4);
      if (frame[9] & 0x0C) return false;  // compressed, encrypted
    }
    if (size > body.size() - pos - header) return false;
    pos += header + size;
  }
  return true;
}

}  // namespace

Id3v2Screen ScreenLeadingId3v2(const Id3ReadAt& readAt, std::uint64_t fileSize) {
  Id3v2Screen out;
  std::uint64_t pos = 0;
  // id3lib reads tag after tag as long as one follows the last.
  while (pos + kHeaderBytes <= fileSize) {
    std::uint8_t h[kHeaderBytes];
    if (readAt(pos, h, kHeaderBytes) != kHeaderBytes || std::memcmp(h, "ID3", 3) != 0) break;
    int major = h[3];
    std::uint8_t flags = h[5];
    bool wellFormed = major >= 2 && major <= 4 && h[4] != 0xFF && !((h[6] | h[7] | h[8] | h[9]) & 0x80);
    if (!wellFormed) {
      out.linkable = false;
      break;
    }
    std::uint64_t size = syncsafe(h + 6);
    bool footer = major == 4 && (flags & 0x10);
    std::uint64_t end = pos + kHeaderBytes + size + (footer ? kHeaderBytes : 0);
    if (end > fileSize) {
      // Nothing after such a tag can be trusted to be audio either.
      out.linkable = false;
      out.tagsEnd = fileSize;
      break;
    }
    out.tagsEnd = end;
    if (pos == 0) {
      out.firstVersion = major;
      out.firstTagEnd = end;
    }
    if (!out.linkable) {
      pos = end;
      continue;
    }
    std::vector<std::uint8_t> body(static_cast<std::size_t>(size));
    if (readAt(pos + kHeaderBytes, body.data(), body.size()) != body.size()) {
      out.linkable = false;
      pos = end;
      continue;
    }
    if (major == 2 && (flags & 0x40)) out.linkable = false;  // a compressed version 2 tag
    if (major < 4 && (flags & 0x80)) resynchronise(body);
    std::size_t frames = 0;
    if (major > 2 && (flags & 0x40)) {
      frames = framesStart(body, major);
      if (frames == 0) out.linkable = false;
    }
    if (out.linkable && !framesAreSafe(body, frames, major)) out.linkable = false;
    pos = end;
  }
  return out;
}

}  // namespace virelo
