/*
 * Keeps one song's normalised lyric text and an index of its lines, reading the file through the
 * Windows file API with a size limit. Every load drops the previous lyrics first, so a failed load
 * leaves none. The index points into text_, which is why dropLyrics clears it before the text.
 * lyricLineAt clamps the position and applies the offset stored by the previous call, then stores
 * the index's offset for the next one.
 */
#include "music/playback/lyric_engine.h"

#include <algorithm>

#include "music/core/file_utils.h"
#include "music/playback/lyric_text.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

// Positions beyond this are past any song; it keeps the sums in range.
constexpr std::int64_t kLongestPositionMs = 1'000'000'000'000'000;

// The bytes of a file of at most `limit` bytes; nullopt when it is
// missing, empty, larger or unreadable.
std::optional<std::string> readSmallFile(const std::string& path, std::uint32_t limit) {
  win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                      nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return std::nullopt;
  win::DWORD high = 0;
  win::DWORD size = win::GetFileSize(file, &high);
  std::optional<std::string> bytes;
  // A nonzero high part means 4 GiB or more; empty and oversized files are refused.
  if (size != win::INVALID_FILE_SIZE && high == 0 && size > 0 && size <= limit) {
    std::string buffer(size, '\0');
    win::DWORD read = 0;
    if (win::ReadFile(file, buffer.data(), size, &read, nullptr) && read > 0) {
      // A short read keeps only the bytes that arrived.
      buffer.resize(read);
      bytes = std::move(buffer);
    }
  }
  win::CloseHandle(file);
  return bytes;
}

}  // namespace

LyricEngine::LyricEngine(unsigned codePage) : codePage_(codePage) {}

int LyricEngine::loadLyrics(const std::string& songPath) { return loadLyricFile(lyricPathOf(songPath)); }

int LyricEngine::loadLyricFile(const std::string& lyricPath) {
  dropLyrics();
  std::optional<std::string> file = readSmallFile(lyricPath, kLyricFileLimit);
  if (!file) return 0;
  loadLyricBytes(*file);
  return 1;
}

void LyricEngine::loadLyricBytes(std::string_view file) {
  dropLyrics();
  text_ = NormaliseLyrics(file, codePage_);
  index_.build(*text_, codePage_);
}

void LyricEngine::dropLyrics() {
  index_.clear();
  text_.reset();
  offset_ = 0;
  currentLineTime_ = 0;
}

std::string LyricEngine::lyricLineAt(std::int64_t positionMs) {
  if (!text_) return {};
  std::int64_t p = std::clamp<std::int64_t>(positionMs, 0, kLongestPositionMs);
  // A negative offset at least as large as the position clamps to 0: offset -500 turns position
  // 300 into 0 and 800 into 300.
  if (offset_ < 0 && -offset_ >= p) {
    p = 0;
  } else {
    p += offset_;
  }
  offset_ = index_.offsetMs();
  const LyricLine* line = index_.lineAt(p);
  if (!line) return {};
  currentLineTime_ = line->timeMs;
  return text_->substr(line->textStart, line->textLength);
}

}  // namespace virelo
