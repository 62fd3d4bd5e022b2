// MP3 files for the record builder's tests, made with the real encoder
// (sox for the sound, lame for the MP3), and tags written by hand: id3lib
// copies frames when it renders a tag, and its frame copy frees memory as
// the wrong type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recordtest {

// The bytes of an MP3 file lame makes of two seconds of a tone at
// 44100 Hz stereo with the given options. Made once per option text.
std::string LameMp3(const std::string& options);

// The MP3 file given, tagged by ffmpeg: an ID3v2 tag of version 3 or 4
// with the title, artist and album given (UTF-8).
std::string TaggedByFfmpeg(const std::string& mp3, int id3v2Version, const std::string& title,
                           const std::string& artist, const std::string& album);

// The MP3 file given, tagged by mutagen with text frames ("TIT2", "TPE1",
// "TCON", ...; UTF-8 texts, several values of a frame separated by '|'):
// an ID3v2.3 tag in Latin-1 or UTF-16 (with or without an ID3v1 tag at
// the end), an ID3v2.4 tag in UTF-8, or an ID3v1 tag alone (which keeps
// the title, artist, album and genre in Latin-1).
enum class MutagenTag { V23Latin1, V23Utf16, V23Utf16AndV1, V24Utf8, V1 };
std::string TaggedByMutagen(const std::string& mp3, MutagenTag kind,
                            const std::vector<std::pair<std::string, std::string>>& frames);

// An ID3v2.3 tag holding the given text frames ("TIT2", "TPE1", ...).
std::string Id3v2Tag(const std::vector<std::pair<std::string, std::string>>& frames);

// A version 2.3 frame built by hand: id, size, the two flag bytes, data.
std::string Frame(const std::string& id, const std::string& data, char formatFlags = 0);
// A version 2.3 tag around frames built by hand.
std::string Tag(const std::string& frames, char flags = 0);

// An ID3v1 tag (128 bytes) with the given fields and genre byte.
std::string Id3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     std::uint8_t genre);

// The size of the ID3v2 tag at the start of an MP3 file, read from its
// header; 0 without one.
std::size_t Id3v2Size(const std::string& bytes);

// What ffprobe says of the first audio stream of a host file.
struct ProbedStream {
  std::int64_t bitRate = 0;
  std::int64_t sampleRate = 0;
  double durationSeconds = 0;
};
std::optional<ProbedStream> Ffprobe(const std::string& hostPath);

}  // namespace recordtest
