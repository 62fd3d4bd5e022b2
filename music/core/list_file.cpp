/*
 * Reads, writes and saves the list file. parseListFile checks the header and copies the song
 * records that lie between the fixed header and the user-list section, then parseUserLists walks
 * the user-list group records. readListFile loads at most kReadLimit bytes through Windows file
 * calls and hands them to the parser. buildListFile writes a placeholder header, the records, then
 * the five group sections, and copies the finished header over the placeholder once section
 * offsets and counts are known. saveListFile writes a temporary file named for this process, moves
 * it over the target, and clears and then sets or restores the hidden and system attributes around
 * that move.
 */
#include "music/core/list_file.h"

#include <algorithm>
#include <cstring>

#include "platform/win/files.h"
#include "platform/win/sync.h"

namespace virelo {
namespace {

// No list file the 16-bit counts allow with lists of a sensible size comes
// near this; a larger file is read up to it, as a file that ends early.
constexpr std::uint32_t kReadLimit = 256u << 20;

// The attributes a hiddenSystem save gives the new file.
constexpr win::DWORD kHiddenSystem = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
// Only these bits of the old attributes are put back on the old file after a failed save; any
// other bits GetFileAttributesA reported are masked off.
constexpr win::DWORD kSettableBits = win::FILE_ATTRIBUTE_READONLY | kHiddenSystem | win::FILE_ATTRIBUTE_ARCHIVE;

// Copies through memcpy, so any byte offset can be read whatever T's alignment; the caller must
// make sure offset + sizeof(T) fits in the buffer.
template <typename T>
T readAt(const std::uint8_t* data, std::size_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

// Appends the raw bytes of a packed struct in native order, which the header asserts is
// little-endian.
template <typename T>
void append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The user lists of the first section; false when the section or a list
// lies outside the file or a member names no record. A negative count
// promises nothing: the lists are read as far as the file holds them.
bool parseUserLists(const std::uint8_t* data, std::size_t size, const ListFileSection& section, std::size_t songs,
                    std::vector<ListFileList>& lists) {
  // With no lists there is nothing to check, whatever the offset says.
  if (section.count == 0) return true;
  // The section may not begin inside the records that were taken. With 10 records it must start at
  // 116 + 10 * 386 = 3976 or later, and no later than the file's end.
  if (section.offset < static_cast<std::int64_t>(kListFileHeaderSize + songs * sizeof(SongRecord)) ||
      static_cast<std::uint64_t>(section.offset) > size)
    return false;
  std::size_t pos = static_cast<std::size_t>(section.offset);
  // A negative count can never give Whole. The loop below then ends only when a group record no
  // longer fits and returns false, but the lists read before that point are kept.
  bool whole = section.count > 0;
  for (int i = 0; section.count < 0 || i < section.count; ++i) {
    // A group record that does not fit ends the walk. Lists pushed so far stay in `lists`.
    if (size - pos < sizeof(ListGroupRecord)) return false;
    ListGroupRecord group = readAt<ListGroupRecord>(data, pos);
    pos += sizeof group;
    ListFileList list;
    // The name stops at its first NUL and takes at most kGroupNameBytes - 1 bytes, so a name with
    // no terminator loses its last byte.
    list.name.assign(group.name, ::strnlen(group.name, kGroupNameBytes - 1));
    // A negative member count drops this list and ends the walk.
    if (group.count < 0) return false;
    std::size_t members = static_cast<std::size_t>(group.count);
    // Only whole 2-byte indexes are read. Five members with 7 bytes left gives 3.
    std::size_t complete = std::min(members, (size - pos) / 2);
    list.members.reserve(complete);
    for (std::size_t m = 0; m < complete; ++m) {
      std::int16_t index = readAt<std::int16_t>(data, pos + 2 * m);
      // An index that names no taken record is skipped. The list keeps its other members, but the
      // file reads as damaged.
      if (index < 0 || static_cast<std::size_t>(index) >= songs) {
        whole = false;
        continue;
      }
      list.members.push_back(static_cast<std::uint16_t>(index));
    }
    // Skipped indexes are stepped over too, so pos lands after every member that was read.
    pos += 2 * complete;
    lists.push_back(std::move(list));
    // A list cut short by the file's end is kept, but it is the last one.
    if (complete < members) return false;
  }
  return whole;
}

}  // namespace

// Clearing out first means an early Missing or Damaged return leaves nothing from an earlier read.
ListFileRead parseListFile(const std::uint8_t* data, std::size_t size, ListFileContents& out) {
  out = ListFileContents{};
  if (!data || size == 0) return ListFileRead::Missing;
  if (size < sizeof(ListFileHeader)) return ListFileRead::Damaged;
  ListFileHeader header = readAt<ListFileHeader>(data, 0);
  if (std::memcmp(header.magic, "LIST", 4) != 0 || header.version != kListFileVersion ||
      header.recordSize != kListFileRecordSize)
    return ListFileRead::Damaged;
  // Records start at the fixed header size, whatever the header says, and
  // end where the user lists begin. A negative count promises nothing: the
  // records before the user lists are taken when that offset is sound.
  const ListFileSection& lists = header.sections[0];
  // The user-list offset is sound when it lies inside the file at a whole number of records past
  // the header. For example, 116 + 2 * 386 = 888 gives room for 2 records.
  bool listsOffsetSound = lists.offset >= kListFileHeaderSize && static_cast<std::uint64_t>(lists.offset) <= size &&
                          (lists.offset - kListFileHeaderSize) % sizeof(SongRecord) == 0;
  // Without a sound offset, every byte after the header is room for records.
  std::size_t room = listsOffsetSound ? static_cast<std::size_t>(lists.offset) - kListFileHeaderSize
                                      : size - kListFileHeaderSize;
  // A negative count takes the records before a sound offset, or none at all.
  std::size_t songs = header.songCount >= 0 ? static_cast<std::size_t>(header.songCount)
                      : listsOffsetSound    ? room / sizeof(SongRecord)
                                            : 0;
  // A header that promises 10 records with room for 7 yields 7, and the file reads as damaged.
  std::size_t complete = std::min(songs, room / sizeof(SongRecord));
  // A count smaller than the room is Whole; the extra space is not read as records.
  bool whole = header.songCount >= 0 && complete == songs;
  out.songs.resize(complete);
  if (complete) std::memcpy(out.songs.data(), data + kListFileHeaderSize, complete * sizeof(SongRecord));
  // The call comes before `&& whole`, so user lists are read even when the records fell short.
  // They are checked against the records actually taken, so every member index names a record in
  // out.songs.
  whole = parseUserLists(data, size, lists, complete, out.userLists) && whole;
  return whole ? ListFileRead::Whole : ListFileRead::Damaged;
}

ListFileRead readListFile(const std::string& path, ListFileContents& out) {
  out = ListFileContents{};
  win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                      win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  // When the file cannot be opened, its attributes tell a missing file apart from one that exists
  // but cannot be read.
  if (file == win::INVALID_HANDLE_VALUE)
    return win::GetFileAttributesA(path.c_str()) == win::INVALID_FILE_ATTRIBUTES ? ListFileRead::Missing
                                                                                  : ListFileRead::Damaged;
  win::DWORD high = 0;
  win::DWORD size = win::GetFileSize(file, &high);
  // A failed size query, a size of 4 GB or more, or a size above the limit all read only the first
  // kReadLimit bytes.
  bool tooLarge = size == win::INVALID_FILE_SIZE || high != 0 || size > kReadLimit;
  if (tooLarge) size = kReadLimit;
  std::vector<std::uint8_t> bytes(size);
  win::DWORD got = 0;
  // An empty file skips ReadFile, so got stays 0 and the parser reports Missing.
  bool ok = size == 0 || win::ReadFile(file, bytes.data(), size, &got, nullptr);
  win::CloseHandle(file);
  if (!ok) return ListFileRead::Damaged;
  // Parsing uses got, not size, so a short read is handled as a file that ends early.
  ListFileRead read = parseListFile(bytes.data(), got, out);
  // A file read only in part is never reported Whole.
  return tooLarge && read == ListFileRead::Whole ? ListFileRead::Damaged : read;
}

std::string buildListFile(const SongGroup& allSongs, const GroupChain* const (&sections)[kListFileSections]) {
  const std::vector<SongRecord*>& songs = allSongs.members();
  // Songs past the limit are left out, so every count and index fits in 16 bits.
  std::size_t songCount = std::min<std::size_t>(songs.size(), kListFileLimit);

  // Zero-initialised, so the reserved fields and padding are written as zeros.
  ListFileHeader header{};
  std::memcpy(header.magic, "LIST", 4);
  header.version = kListFileVersion;
  header.headerSize = kListFileHeaderSize;
  header.recordSize = kListFileRecordSize;
  std::memcpy(header.marker, "KFZ DEFINED", 12);
  header.songCount = static_cast<std::int16_t>(songCount);

  std::string out;
  out.reserve(sizeof header + songCount * sizeof(SongRecord));
  // Only a placeholder: the section offsets and counts are filled in below and copied over these
  // bytes at the end.
  append(out, header);
  for (std::size_t i = 0; i < songCount; ++i) append(out, *songs[i]);

  std::vector<std::int16_t> indexes;
  for (int s = 0; s < kListFileSections; ++s) {
    // Each section's offset is where its first group record is about to go. An empty section gets
    // the offset of the next one and a count of 0.
    header.sections[s].offset = static_cast<std::int32_t>(out.size());
    int groups = 0;
    for (const auto& group : *sections[s]) {
      // Groups past the limit are left out, matching the 16-bit count.
      if (groups == kListFileLimit) break;
      indexes.clear();
      // Members not among the written records (index -1 or past songCount) are left out. At most
      // kListFileLimit members are kept per group.
      for (const SongRecord* member : group->members()) {
        int index = allSongs.indexOf(member);
        if (index < 0 || static_cast<std::size_t>(index) >= songCount) continue;
        indexes.push_back(static_cast<std::int16_t>(index));
        if (indexes.size() == static_cast<std::size_t>(kListFileLimit)) break;
      }
      ListGroupRecord record{};
      // The kind is the section number plus one, counting from 1.
      record.kind = static_cast<std::int16_t>(s + 1);
      // The whole name field is copied, including any bytes after its terminator.
      std::memcpy(record.name, group->nameBytes(), kGroupNameBytes);
      record.count = static_cast<std::int16_t>(indexes.size());
      append(out, record);
      out.append(reinterpret_cast<const char*>(indexes.data()), indexes.size() * sizeof(std::int16_t));
      ++groups;
    }
    header.sections[s].count = static_cast<std::int16_t>(groups);
  }
  // The finished header overwrites the placeholder at the start of the output.
  std::memcpy(out.data(), &header, sizeof header);
  return out;
}

std::string listFileTempPrefix(const std::string& path) { return path + ".TMP"; }

std::string listFileTempPath(const std::string& path) {
  // The process id in the name keeps two processes from writing the same temporary file.
  return listFileTempPrefix(path) + std::to_string(win::GetCurrentProcessId());
}

std::string listFileBadCopyPath(const std::string& path) { return path + ".BAD"; }

bool saveListFile(const std::string& path, const std::string& bytes, bool hiddenSystem) {
  win::DWORD oldAttributes = win::GetFileAttributesA(path.c_str());
  bool hadFile = oldAttributes != win::INVALID_FILE_ATTRIBUTES;
  // The old attributes are saved in oldAttributes so they can be restored if the save fails.
  if (hiddenSystem && hadFile) win::SetFileAttributesA(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);

  std::string temp = listFileTempPath(path);
  // A leftover temporary file of the same name is removed first. Its attributes are cleared
  // because DeleteFileA fails on a read-only file.
  win::SetFileAttributesA(temp.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  win::DeleteFileA(temp.c_str());

  bool ok = false;
  win::HANDLE file = win::CreateFileA(temp.c_str(), win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                                      win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != win::INVALID_HANDLE_VALUE) {
    win::DWORD written = 0;
    // A short write counts as a failure.
    ok = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
    // The data is flushed before the move, so the file that takes the name already has every byte
    // on disk.
    ok = ok && win::FlushFileBuffers(file);
    // CloseHandle runs even after a failure, so the handle is never left open.
    ok = win::CloseHandle(file) && ok;
    // The old file is replaced only after the new one is fully written. Until then, path keeps its
    // old contents.
    ok = ok && win::MoveFileExA(temp.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING);
    if (!ok) win::DeleteFileA(temp.c_str());
  }
  if (!ok) {
    // Only the settable bits of the old attributes are put back.
    if (hiddenSystem && hadFile) win::SetFileAttributesA(path.c_str(), oldAttributes & kSettableBits);
    return false;
  }
  // The new file gets hidden and system only when hiddenSystem is asked for, whether or not a file
  // existed before.
  if (hiddenSystem) win::SetFileAttributesA(path.c_str(), kHiddenSystem);
  return true;
}

}  // namespace virelo
