/*
 * Reads, appends to and cuts records from the PLAYERINFO text file, where each record is a VID,
 * PID, DISK and NAME line in a row. Every reader loads the whole file, splits it into lines cut at
 * kPlayerInfoLineMax, and locates a record with findPair, so lookup and removal agree on which
 * record an id pair names. FindPlayerRecord then checks the DISK and NAME lines.
 * AppendPlayerRecord and RemovePlayerRecord change the file only while holding its WriterLock.
 */
#include "music/core/player_database.h"

#include <cstring>

#include "components/usb/usb_device_record.h"
#include "music/core/file_utils.h"
#include "music/core/writer_lock.h"
#include "platform/win/crt.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text after the keyword, blanks, "=" and blanks; nullopt without "=".
std::optional<std::string_view> valueOf(std::string_view line, std::string_view keyword) {
  // The keyword must open the line with exact case. With "VIDX=3" and keyword VID, the X is
  // neither a blank nor "=", so there is no value.
  if (!hasKeyword(line, keyword)) return std::nullopt;
  std::size_t i = keyword.size();
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  ++i;
  while (i < line.size() && isBlank(line[i])) ++i;
  return line.substr(i);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// No database of players comes near this; a larger file is taken as
// unreadable (and so is never rewritten from a part of it).
constexpr std::size_t kReadLimit = 16u << 20;

// Whole-file bytes; nullopt when it cannot be opened or read whole.
std::optional<std::string> readAll(const std::string& path) {
  win::crt::FILE* f = win::crt::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  bool failed = false;
  while (std::size_t n = win::crt::fread(buffer, 1, sizeof buffer, f)) {
    // The check comes before appending, so a file of exactly kReadLimit bytes is read and one byte
    // more fails.
    if (bytes.size() + n > kReadLimit) {
      failed = true;
      break;
    }
    bytes.append(buffer, n);
  }
  failed = failed || win::crt::ferror(f) != 0;
  win::crt::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

// A line as the file holds it: [begin, end) without its line end.
struct RawLine {
  // next is where the following line starts, past the LF; only CRs and that LF lie between end and
  // next.
  std::size_t begin, end, next;
};

std::vector<RawLine> rawLines(std::string_view text) {
  std::vector<RawLine> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    while (end > pos && text[end - 1] == '\r') --end;
    out.push_back({pos, end, next});
    pos = next;
  }
  return out;
}

bool isComment(std::string_view line) { return !line.empty() && line[0] == '#'; }

// A short wait: an append or a removal takes a few milliseconds.
constexpr win::DWORD kPlayerInfoLockWaitMs = 3000;

// The index of the VID line of the pair's record, by the reader's rule.
template <typename LineAt>
std::optional<std::size_t> findPair(std::size_t count, LineAt lineAt, std::uint32_t vendorId,
                                    std::uint32_t productId) {
  std::size_t i = 0;
  while (i < count) {
    std::size_t vid = i++;
    std::string_view line = lineAt(vid);
    // A line without a number gives nullopt, which never equals the id, so that line is passed
    // over.
    if (isComment(line) || keywordNumber(line, "VID") != vendorId) continue;
    if (i >= count) return std::nullopt;
    if (keywordNumber(lineAt(i++), "PID") != productId) continue;
    return vid;
  }
  return std::nullopt;
}

}  // namespace

// The folder is joined without a separator, so it must end in a backslash.
std::string playerInfoPath(const std::string& programFolder) { return programFolder + "DATA\\PLAYERINFO"; }

std::string playerInfoPath() { return playerInfoPath(programFolder()); }

std::vector<std::string> splitPlayerInfoLines(std::string_view text) {
  std::vector<std::string> out;
  for (const RawLine& l : rawLines(text))
    out.emplace_back(text.substr(l.begin, std::min(l.end - l.begin, kPlayerInfoLineMax)));
  return out;
}

std::optional<std::vector<std::string>> readPlayerInfoLines(const std::string& path) {
  auto bytes = readAll(path);
  if (!bytes) return std::nullopt;
  return splitPlayerInfoLines(*bytes);
}

bool hasKeyword(std::string_view line, std::string_view keyword) { return line.substr(0, keyword.size()) == keyword; }

std::optional<std::uint32_t> keywordNumber(std::string_view line, std::string_view keyword) {
  auto value = valueOf(line, keyword);
  if (!value) return std::nullopt;
  std::string_view v = *value;
  std::uint64_t n = 0;
  std::size_t digits = 0;
  // Hex follows 0x and decimal is read otherwise, stopping at the first other character. "0x04b8
  // old" gives 0x4b8, while "0x" alone has no digits and gives nullopt rather than zero.
  if (v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    for (std::size_t i = 2; i < v.size() && hexDigit(v[i]) >= 0; ++i, ++digits) {
      n = n * 16 + static_cast<unsigned>(hexDigit(v[i]));
      // The sum is 64-bit and tested after each digit, so 0x100000000 is refused at its ninth
      // digit instead of wrapping.
      if (n > 0xFFFFFFFFu) return std::nullopt;
    }
  } else {
    for (std::size_t i = 0; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++digits) {
      n = n * 10 + static_cast<unsigned>(v[i] - '0');
      if (n > 0xFFFFFFFFu) return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::uint32_t diskKindOf(std::string_view diskLine) {
  auto value = valueOf(diskLine, "DISK");
  if (!value) return kDiskKindNone;
  std::string_view word = *value;
  std::size_t end = 0;
  while (end < word.size() && !isBlank(word[end])) ++end;
  word = word.substr(0, end);
  if (word == "HARDDISK") return kDiskKindHarddisk;
  if (word == "FLASH") return kDiskKindFlash;
  return kDiskKindNone;
}

std::optional<std::string> quotedName(std::string_view nameLine) {
  auto value = valueOf(nameLine, "NAME");
  if (!value || value->empty() || (*value)[0] != '"') return std::nullopt;
  std::string_view rest = value->substr(1);
  // Without a closing quote, the name runs to the line's end.
  return std::string(rest.substr(0, rest.find('"')));
}

PlayerLookup FindPlayerRecord(const std::string& path, std::uint32_t vendorId, std::uint32_t productId,
                              PlayerDevice& player) {
  auto lines = readPlayerInfoLines(path);
  if (!lines) return PlayerLookup::NotFound;
  const std::vector<std::string>& l = *lines;
  auto vid = findPair(l.size(), [&](std::size_t i) { return std::string_view(l[i]); }, vendorId, productId);
  if (!vid) return PlayerLookup::NotFound;
  // DISK must follow PID directly, and NAME must follow DISK. A matched pair with either line
  // missing or ill-formed is Damaged, and player is left unchanged.
  std::size_t i = *vid + 2;
  if (i >= l.size() || !hasKeyword(l[i], "DISK")) return PlayerLookup::Damaged;
  std::uint32_t kind = diskKindOf(l[i++]);
  if (i >= l.size()) return PlayerLookup::Damaged;
  auto name = quotedName(l[i]);
  if (!name) return PlayerLookup::Damaged;
  player.diskKind = kind;
  std::size_t n = std::min(name->size(), sizeof player.name - 1);
  std::memcpy(player.name, name->data(), n);
  player.name[n] = '\0';
  return PlayerLookup::Found;
}

bool LookUpPlayerIn(const std::string& path, std::uint32_t vendorId, std::uint32_t productId, PlayerDevice& player) {
  return FindPlayerRecord(path, vendorId, productId, player) == PlayerLookup::Found;
}

bool LookUpPlayer(std::uint32_t vendorId, std::uint32_t productId, PlayerDevice& player) {
  return LookUpPlayerIn(playerInfoPath(), vendorId, productId, player);
}

bool PlayerInfoHasPlayer(const std::string& path, std::uint32_t vendorId, std::uint32_t productId) {
  PlayerDevice ignored;
  // Unlike LookUpPlayerIn, this counts a Damaged record as present.
  return FindPlayerRecord(path, vendorId, productId, ignored) != PlayerLookup::NotFound;
}

// Any kind other than harddisk, kDiskKindNone included, is written as FLASH.
const char* diskWordOf(std::uint32_t diskKind) { return diskKind == kDiskKindHarddisk ? "HARDDISK" : "FLASH"; }

bool AppendPlayerRecord(const std::string& path, std::uint32_t vendorId, std::uint32_t productId,
                        const char* diskWord, const std::string& name) {
  std::string safe = name;
  // Control characters, quotes and DEL become blanks so that the name stays on its line and inside
  // its quotes.
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == 0x7F) c = ' ';
  // A last line without its line end would swallow the new VID line, and
  // the record could never be found: such a line is ended first.
  WriterLock lock(path, kPlayerInfoLockWaitMs);
  if (!lock.held()) return false;
  bool endLine = false;
  if (win::crt::FILE* in = win::crt::fopen(path.c_str(), "rb")) {
    char last = '\n';
    // An empty file makes the seek or the read fail, and then no line end is added.
    if (win::crt::fseek(in, -1, 2) == 0 && win::crt::fread(&last, 1, 1, in) == 1) endLine = last != '\n';
    win::crt::fclose(in);
  }
  win::crt::FILE* f = win::crt::fopen(path.c_str(), "a");
  if (!f) return false;
  // Each id is written with at least four lowercase hex digits, so 0x4b8 becomes 0x04b8, and an
  // empty line follows NAME.
  win::crt::fseek(f, 0, 2);
  // Text mode: each "\r\n" is stored as CR CR LF, as the readers expect.
  int written = win::crt::fprintf(f, "%sVID=0x%.4x\r\nPID=0x%.4x\r\nDISK=%s\r\nNAME=\"%s\"\r\n\r\n", endLine ? "\r\n" : "",
                                  vendorId, productId, diskWord, safe.c_str());
  bool ok = written > 0 && win::crt::fflush(f) == 0;
  // fclose is the first operand, so the file is closed even when the write or the flush failed.
  return win::crt::fclose(f) == 0 && ok;
}

bool AppendPlayer(const UsbDeviceRecord& record, const PlayerDevice& player) {
  return AppendPlayerRecord(playerInfoPath(), record.vendorId, record.productId, diskWordOf(player.diskKind),
                            player.name);
}

PlayerRemoval RemovePlayerRecord(const std::string& path, std::uint32_t vendorId, std::uint32_t productId) {
  if (win::GetFileAttributesA(path.c_str()) == win::INVALID_FILE_ATTRIBUTES) return PlayerRemoval::NotFound;
  WriterLock lock(path, kPlayerInfoLockWaitMs);
  if (!lock.held()) return PlayerRemoval::Failed;
  auto bytes = readAll(path);
  // A file that cannot be read whole, or that exceeds kReadLimit, is reported as NotFound rather
  // than Failed.
  if (!bytes) return PlayerRemoval::NotFound;
  std::string_view text = *bytes;
  std::vector<RawLine> lines = rawLines(text);
  auto lineAt = [&](std::size_t i) {
    return text.substr(lines[i].begin, std::min(lines[i].end - lines[i].begin, kPlayerInfoLineMax));
  };
  auto vid = findPair(lines.size(), lineAt, vendorId, productId);
  if (!vid) return PlayerRemoval::NotFound;
  std::size_t end = *vid + 2;
  while (end < lines.size() && !hasKeyword(lineAt(end), "VID")) ++end;
  std::size_t cutFrom = lines[*vid].begin;
  std::size_t cutTo = end < lines.size() ? lines[end].begin : text.size();
  std::string rest = std::string(text.substr(0, cutFrom)) + std::string(text.substr(cutTo));
  // Written beside it and moved over it, so that a failed write leaves the old file.
  std::string temp = path + ".new";
  win::crt::FILE* f = win::crt::fopen(temp.c_str(), "wb");
  if (!f) return PlayerRemoval::Failed;
  bool ok = win::crt::fwrite(rest.data(), 1, rest.size(), f) == rest.size() && win::crt::fflush(f) == 0;
  ok = win::crt::fclose(f) == 0 && ok;
  // On any failure the temporary copy is deleted and the original file is left as it was.
  if (!ok || !win::MoveFileExA(temp.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
    win::DeleteFileA(temp.c_str());
    return PlayerRemoval::Failed;
  }
  return PlayerRemoval::Removed;
}


}  // namespace virelo
