/*
 * Fills a SongRecord from one file. buildRecord zeroes the record, then stores the path, the name
 * offset and the file size, takes the timing either from the MPEG header through ReadMp3 or from
 * the media layer's duration, and last sets the lyric flag. ReadMp3 screens the leading ID3v2 tags
 * and lets id3lib read only what the screen allows. TagLib reads the first tag again when that tag
 * is version 2.4 or when id3lib cannot give its text back. The two public entry points differ only
 * in how they decide that a file is MP3.
 */
#include "music/core/record_builder.h"

#include <id3/tag.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "music/core/file_utils.h"
#include "music/core/id3v2_screen.h"
#include "music/core/media_duration.h"
#include "music/core/record_builder_id3lib.h"
#include "music/core/record_builder_reader.h"
#include "music/core/record_builder_tag_fields.h"
#include "music/core/record_builder_taglib.h"
#include "music/core/record_builder_text.h"
#include "platform/win/ansi_text.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"

namespace virelo {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The size of a file; nullopt when the path is missing or a folder.
std::optional<std::uint64_t> SizeOfFile(const std::string& path) {
  win::DWORD attributes = win::GetFileAttributesA(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                      nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return std::nullopt;
  win::DWORD high = 0;
  win::DWORD low = win::GetFileSize(file, &high);
  // INVALID_FILE_SIZE can also be a real low half of a large size, so only a set last error means
  // failure.
  bool failed = low == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS;
  win::CloseHandle(file);
  if (failed) return std::nullopt;
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Header information and tags of an MP3 file; false without a readable
// MPEG header.
bool ReadMp3(const std::string& path, std::uint64_t fileSize, SongRecord& record) {
  Id3FileReader reader(path);
  if (!reader.isOpen()) return false;
  Id3v2Screen screen = ScreenLeadingId3v2(
      [&](std::uint64_t offset, std::uint8_t* buffer, std::size_t length) {
        return reader.readFileAt(offset, buffer, length);
      },
      reader.size());
  flags_t tagTypes = ID3TT_ALL;
  std::uint64_t skipped = 0;
  if (!screen.linkable) {
    // id3lib sees the file from the first byte after the tags it must not read.
    tagTypes &= ~static_cast<flags_t>(ID3TT_ID3V2);
    // The skipped bytes still count as tag bytes when the audio length is worked out below.
    skipped = screen.tagsEnd;
    reader.startAt(static_cast<std::uint32_t>(screen.tagsEnd));
  }
  ID3_Tag tag;
  tag.Link(reader, tagTypes);
  const Mp3_Headerinfo* header = tag.GetMp3HeaderInfo();
  if (!header) return false;

  // A Xing header's average speaks for the whole file; the first frame's
  // rate does only for a constant bit rate.
  std::int64_t bitRate = header->vbr_bitrate > 0 ? static_cast<std::int64_t>(header->vbr_bitrate)
                                                 : static_cast<std::int64_t>(header->bitrate);
  // bitRate is taken as bits per second: 128000 gives 16000 bytes per second, and 4000000 audio
  // bytes then last 250000 ms. A rate below 8 gives 0 bytes per second and is refused before the
  // division.
  std::int64_t bytesPerSecond = bitRate / 8;
  if (bytesPerSecond <= 0 || bitRate > kInt32Max || header->frequency == 0 || header->frequency > kInt32Max) {
    return false;
  }
  std::uint64_t tagBytes = skipped + tag.GetPrependedBytes() + tag.GetAppendedBytes();
  // Tags that claim more bytes than the file has leave 0 audio bytes and a duration of 0.
  std::int64_t audioBytes = fileSize > tagBytes ? static_cast<std::int64_t>(fileSize - tagBytes) : 0;
  // 64 bits: audio bytes x 1000 leaves 32 bits from about 2 MiB on.
  std::int64_t durationMs = audioBytes * 1000 / bytesPerSecond;

  record.bitRate = static_cast<std::int32_t>(bitRate);
  record.sampleRate = static_cast<std::int32_t>(header->frequency);
  // A duration beyond int32 is clamped to kInt32Max rather than wrapped.
  record.durationMs = static_cast<std::int32_t>(std::min(durationMs, kInt32Max));

  Id3libFields id3lib = ReadTagFieldsWithId3lib(tag, reader);
  TagFields fields = id3lib.fields;
  // id3lib 3.8.3 does not read version 2.4 tags, nor text in its encodings.
  if (screen.linkable && screen.firstTagEnd > 0 && (screen.firstVersion == 4 || id3lib.needsTagLib)) {
    // Read straight from the file's start; the string shrinks to what was actually read when the
    // file is shorter.
    std::string firstTag(static_cast<std::size_t>(screen.firstTagEnd), '\0');
    firstTag.resize(reader.readFileAt(0, reinterpret_cast<std::uint8_t*>(firstTag.data()), firstTag.size()));
    fields.takeGiven(ReadTagFieldsWithTagLib(firstTag));
  }
  // Fields that neither library gave become empty texts, and the genre becomes -1.
  PutTagText(record.title, fields.title.value_or(""));
  PutTagText(record.artist, fields.artist.value_or(""));
  PutTagText(record.album, fields.album.value_or(""));
  record.genre = fields.genre.value_or(-1);
  return true;
}

// The first bytes of an MP3 file: an ID3v2 tag or an MPEG frame sync.
bool looksLikeMp3(const std::string& path) {
  win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                      nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  unsigned char head[3] = {};
  win::DWORD got = 0;
  bool read = win::ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head;
  win::CloseHandle(file);
  if (!read) return false;
  // An MPEG frame sync is eleven set bits: all of the first byte and the top three of the second.
  // A file under three bytes is not taken as MP3.
  return std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
}

bool buildRecord(const std::string& path, bool mp3, SongRecord& record) {
  // Zeroed first, so the path copied below ends in a NUL and any field that no step sets stays
  // zero.
  std::memset(&record, 0, sizeof record);
  if (path.empty() || path.size() >= sizeof record.path) return false;
  std::size_t nameOffset = win::FileNameOffset(path);
  // The name offset is stored in one byte, so a path whose file name starts beyond byte 255 is
  // refused.
  if (nameOffset > std::numeric_limits<std::uint8_t>::max()) return false;
  std::memcpy(record.path, path.data(), path.size());
  record.nameOffset = static_cast<std::uint8_t>(nameOffset);

  std::optional<std::uint64_t> size = SizeOfFile(path);
  // Empty files and sizes above kInt32Max are refused, since fileSize is an int32.
  if (!size || *size == 0 || *size > static_cast<std::uint64_t>(kInt32Max)) return false;
  record.fileSize = static_cast<std::int32_t>(*size);

  record.genre = -1;
  if (mp3) {
    if (!ReadMp3(path, *size, record)) return false;
  } else {
    std::optional<std::int32_t> durationMs = mediaDurationMs(path);
    if (!durationMs) return false;
    record.durationMs = *durationMs;
  }

  // hasLyrics is 1 when the lyric path for this file names a non-empty file.
  record.hasLyrics = fileSizeOf(lyricPathOf(path)) > 0 ? 1 : 0;
  return true;
}

}  // namespace

bool BuildSongRecord(const std::string& path, SongRecord& record) {
  // Only the last character decides: "a.mp3" and "a.MP3" are read as MP3, and "a.wma" as another
  // medium.
  return buildRecord(path, !path.empty() && path.back() == '3', record);
}

bool BuildSongRecordFromContent(const std::string& path, SongRecord& record) {
  return buildRecord(path, looksLikeMp3(path), record);
}

}  // namespace virelo
