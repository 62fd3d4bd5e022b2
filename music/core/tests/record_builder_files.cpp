/*
 * Builds MP3 test files and ID3 tags: sox, lame, ffmpeg, python3 with mutagen, and ffprobe run as
 * shell commands, and other tags are built by hand byte by byte. The tool files all live in one
 * temporary folder, made on first use and removed when the program ends. Each tool function writes
 * fixed file names there and holds its own mutex while it does. LameMp3 keeps every result by its
 * option text, so each distinct option text runs lame once.
 */
#include "music/core/tests/record_builder_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace recordtest {

namespace {

// A file the tool did not write yields no bytes, so the caller gets an empty string.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A folder for the encoder's files that lives as long as the test program.
class EncoderFolder {
 public:
  // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder; if it fails,
  // path_ stays empty.
  EncoderFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kl570-lame-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~EncoderFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails at exit.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A function-local static is built once on first call and destroyed at program exit, which deletes
// the folder.
const std::string& encoderFolder() {
  static const EncoderFolder folder;
  return folder.path();
}

// Wraps the text in POSIX shell single quotes and turns each embedded quote into '\'', so it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// mutagen as Debian installs it; the python3 first on the PATH may not see it.
const char* const kMutagenScript = R"(
import sys
import mutagen.id3 as id3
path, kind, frames = sys.argv[1], sys.argv[2], sys.argv[3:]
tag = id3.ID3()
encoding = {'v23-latin1': 0, 'v23-utf16': 1, 'v23-utf16-v1': 1, 'v24-utf8': 3, 'v1': 0}[kind]
for frame in frames:
    name, _, text = frame.partition('=')
    tag.add(getattr(id3, name)(encoding=encoding, text=text.split('|')))
if kind == 'v1':
    tag.save(path, v1=2, v2_version=3)
    id3.delete(path, delete_v1=False, delete_v2=True)
elif kind == 'v23-utf16-v1':
    tag.save(path, v1=2, v2_version=3)
else:
    tag.save(path, v1=0, v2_version=4 if kind == 'v24-utf8' else 3)
)";

}  // namespace

std::string TaggedByFfmpeg(const std::string& mp3, int id3v2Version, const std::string& title,
                           const std::string& artist, const std::string& album) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::string in = encoderFolder() + "/ffmpeg-in.mp3";
  std::string out = encoderFolder() + "/ffmpeg-out.mp3";
  WriteHostFile(in, mp3);
  // Removing the previous output makes a failed ffmpeg run return empty bytes instead of the last
  // call's file.
  std::filesystem::remove(out);
  std::system(("ffmpeg -v error -y -i " + Quoted(in) + " -c copy -id3v2_version " + std::to_string(id3v2Version) +
               " -metadata title=" + Quoted(title) + " -metadata artist=" + Quoted(artist) +
               " -metadata album=" + Quoted(album) + " " + Quoted(out) + " >/dev/null 2>&1")
                  .c_str());
  return ReadHostFile(out);
}

std::string TaggedByMutagen(const std::string& mp3, MutagenTag kind,
                            const std::vector<std::pair<std::string, std::string>>& frames) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Indexed by the MutagenTag value, so this order must match the enum's order.
  static const char* const kinds[] = {"v23-latin1", "v23-utf16", "v23-utf16-v1", "v24-utf8", "v1"};
  std::string path = encoderFolder() + "/mutagen.mp3";
  WriteHostFile(path, mp3);
  std::string command = "/usr/bin/python3 -c " + Quoted(kMutagenScript) + " " + Quoted(path) + " " +
                        kinds[static_cast<int>(kind)];
  for (const auto& [id, text] : frames) command += " " + Quoted(id + "=" + text);
  // A nonzero exit status, for example mutagen missing, returns an empty string; callers check for
  // that.
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return {};
  return ReadHostFile(path);
}

std::string LameMp3(const std::string& options) {
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  std::lock_guard lock(mutex);
  auto found = made.find(options);
  if (found != made.end()) return found->second;

  const std::string& folder = encoderFolder();
  std::string wav = folder + "/tone.wav";
  std::string mp3 = folder + "/out.mp3";
  std::filesystem::remove(mp3);
  // The two-second tone is made once and reused for every option text.
  if (!std::filesystem::exists(wav)) {
    std::system(("sox -r 44100 -n -c 2 -b 16 '" + wav + "' synth 2 sine 440 >/dev/null 2>&1").c_str());
  }
  std::system(("lame --quiet " + options + " '" + wav + "' '" + mp3 + "' >/dev/null 2>&1").c_str());
  return made[options] = ReadHostFile(mp3);
}

std::string Id3v2Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  // Emits four groups of the given bit width, most significant first: 300 gives 00 00 01 2C with 8
  // bits, and the synchsafe 00 00 02 2C with 7 bits.
  auto bigEndian = [](std::size_t value, int bits) {
    std::string bytes;
    for (int shift = 3 * bits; shift >= 0; shift -= bits) bytes += static_cast<char>((value >> shift) & ((1u << bits) - 1));
    return bytes;
  };
  std::string body;
  for (const auto& [id, text] : frames) {
    // The leading zero byte is the frame's text encoding byte.
    std::string data = std::string(1, '\0') + text;  // ISO-8859-1
    body += id.substr(0, 4) + bigEndian(data.size(), 8) + std::string(2, '\0') + data;
  }
  // The header is "ID3", version 3.0 and a zero flags byte, followed by the synchsafe body size.
  return std::string("ID3\x03\x00\x00", 6) + bigEndian(body.size(), 7) + body;
}

std::string Frame(const std::string& id, const std::string& data, char formatFlags) {
  std::string f = id;
  // Version 2.3 frame sizes are plain 32-bit big-endian, not synchsafe like the tag size.
  for (int shift = 24; shift >= 0; shift -= 8) f += static_cast<char>((data.size() >> shift) & 0xFF);
  return f + '\0' + formatFlags + data;
}

std::string Tag(const std::string& frames, char flags) {
  std::string t("ID3\x03\x00", 5);
  t += flags;
  // The tag size is four 7-bit groups, so the top bit of each size byte stays clear.
  for (int shift = 21; shift >= 0; shift -= 7) t += static_cast<char>((frames.size() >> shift) & 0x7F);
  return t + frames;
}

std::string Id3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     std::uint8_t genre) {
  // Fields start at offsets 3, 33 and 63 and hold 30 bytes each; longer text is cut and shorter
  // text is zero-padded. Byte 127 holds the genre.
  std::string tag(128, '\0');
  tag.replace(0, 3, "TAG");
  tag.replace(3, std::min<std::size_t>(title.size(), 30), title, 0, 30);
  tag.replace(33, std::min<std::size_t>(artist.size(), 30), artist, 0, 30);
  tag.replace(63, std::min<std::size_t>(album.size(), 30), album, 0, 30);
  tag[127] = static_cast<char>(genre);
  return tag;
}

std::size_t Id3v2Size(const std::string& bytes) {
  if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
  std::size_t size = 0;
  // Decodes the synchsafe size: bytes 00 00 02 2C give 300, so the result is 310 with the 10-byte
  // header.
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
  // Flag bit 0x10 marks a footer, which adds another 10 bytes.
  bool footer = (static_cast<unsigned char>(bytes[5]) & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

std::optional<ProbedStream> Ffprobe(const std::string& hostPath) {
  std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate,sample_rate,duration "
                        "-of default=noprint_wrappers=1 '" + hostPath + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // A nonzero exit status from ffprobe gives no result at all, not a partial one.
  if (pclose(pipe) != 0) return std::nullopt;

  ProbedStream stream;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    // atoll yields 0 for a value such as "N/A", and keys ffprobe did not print keep their zero
    // defaults.
    if (key == "bit_rate") stream.bitRate = std::atoll(value.c_str());
    if (key == "sample_rate") stream.sampleRate = std::atoll(value.c_str());
    if (key == "duration") stream.durationSeconds = std::atof(value.c_str());
  }
  return stream;
}

}  // namespace recordtest
