/*
 * Tells an attached player apart from other USB disks and keeps track of it. DetectPlayer either
 * checks that a present player's drive letter is still in the logical-drive mask or, with none
 * present, loads usb.dll through UsbLibrary and passes each device record to MatchUsbDevice until
 * one matches. MatchUsbDevice asks PLAYERINFO first; otherwise it accepts a disk by the maker
 * word, picks the disk kind by volume size and learns the pair into PLAYERINFO. RunPlayerDetection
 * compares the present flag before and after, and sets up, loads or clears the player collection
 * to match.
 */
#include "music/core/player_detection.h"

#include <cstdio>
#include <cstring>

#include "music/core/music_collection.h"
#include "music/core/player_database.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/modules.h"
#include "platform/win/volumes.h"

namespace virelo {
namespace {

// More records than any PC has USB disks: a count beyond it is taken as broken.
constexpr std::uint32_t kMaxUsbRecords = 1024;

// The drive letter a record gives, 0 when it gives none we can use.
char letterOf(const UsbDeviceRecord& record) {
  // Example: driveNumber 2 gives 'C'; 0, and anything from 26 up, give 0, so such a record can
  // match but never becomes present.
  return record.driveNumber >= 1 && record.driveNumber < 26 ? static_cast<char>('A' + record.driveNumber) : 0;
}

std::string rootOf(char letter) { return std::string(1, letter) + ":\\"; }

void copyName(PlayerDevice& player, const std::string& name) {
  // Cut to leave room for the NUL: a 300-byte name keeps its first 259 bytes.
  std::size_t n = std::min(name.size(), sizeof player.name - 1);
  std::memcpy(player.name, name.data(), n);
  player.name[n] = '\0';
}

bool holdsMakerWord(const UsbDeviceRecord& record) {
  // Each field is upper-cased in the ANSI code page, so the maker word is found in any case. A
  // field holding the excluded model word rejects the record even when another field holds the
  // maker word.
  unsigned codePage = win::GetACP();
  bool maker = false;
  for (const std::string& field : {recordText(record.vendorText), recordText(record.productText),
                                   recordText(record.manufacturerText), recordText(record.nameText)}) {
    std::string upper = win::FoldCase(field, codePage);
    if (upper.find("PX230") != std::string::npos) return false;
    maker |= upper.find("ORNEX") != std::string::npos;
  }
  return maker;
}

struct Clusters {
  win::DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};

std::optional<Clusters> clustersOf(const std::string& root) {
  Clusters c;
  if (!win::GetDiskFreeSpaceA(root.c_str(), &c.sectorsPerCluster, &c.bytesPerSector, &c.freeClusters,
                              &c.totalClusters))
    return std::nullopt;
  return c;
}

}  // namespace

UsbLibrary::UsbLibrary() {
  // When loading fails, both entry points stay null and loaded() is false, so no caller calls
  // through them.
  module_ = win::LoadLibraryA(kUsbLibraryName);
  if (!module_) return;
  load_ = reinterpret_cast<XLoadUsbInfoProc>(win::GetProcAddress(module_, "XLoadUsbInfo"));
  free_ = reinterpret_cast<XFreeUsbInfoProc>(win::GetProcAddress(module_, "XFreeUsbInfo"));
}

UsbLibrary::~UsbLibrary() {
  if (module_) win::FreeLibrary(module_);
}

std::vector<UsbDeviceRecord> UsbLibrary::records() const {
  std::vector<UsbDeviceRecord> out;
  if (!loaded()) return out;
  std::uint32_t count = 0;
  UsbDeviceRecord* array = load_(&count);
  // A count above kMaxUsbRecords is cut down to it rather than trusted; the array is released
  // whenever it is non-null, even with a zero count.
  if (array && count > 0) out.assign(array, array + std::min(count, kMaxUsbRecords));
  if (array) free_(array);
  return out;
}

std::string recordText(const char (&field)[64]) {
  // strnlen stops at the field's end, so a field filled to its last byte without a NUL still gives
  // all its bytes.
  return std::string(field, strnlen(field, sizeof field));
}

std::string recordText(const char (&field)[50]) {
  return std::string(field, strnlen(field, sizeof field));
}

std::string trimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string fallbackName(const UsbDeviceRecord& record) {
  // The outer trim drops the joining blank when the product text is blank: "Abc  " and "" give
  // "Abc".
  return trimTrailingBlanks(trimTrailingBlanks(recordText(record.vendorText)) + " " +
                            trimTrailingBlanks(recordText(record.productText)));
}

std::optional<std::uint64_t> volumeTotalBytes(const std::string& root) {
  auto c = clustersOf(root);
  if (!c) return std::nullopt;
  // Widened before multiplying so that large volumes do not wrap: 8 x 512 x 131072 clusters gives
  // 536870912, exactly kHarddiskThresholdBytes.
  return std::uint64_t{c->sectorsPerCluster} * c->bytesPerSector * c->totalClusters;
}

std::optional<std::uint64_t> volumeFreeBytes(const std::string& root) {
  auto c = clustersOf(root);
  if (!c) return std::nullopt;
  return std::uint64_t{c->sectorsPerCluster} * c->bytesPerSector * c->freeClusters;
}

char playerDriveLetter(const PlayerDevice& player) {
  char c = player.root[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

bool MatchUsbDevice(const UsbDeviceRecord& record, PlayerDevice& player) {
  PlayerDevice known;
  // A default PlayerDevice receives the database record, so player is changed only when the record
  // matches.
  PlayerLookup lookup = FindPlayerRecord(playerInfoPath(), record.vendorId, record.productId, known);
  if (lookup == PlayerLookup::Found) {
    if (known.diskKind != kDiskKindHarddisk && known.diskKind != kDiskKindFlash) return false;
    std::string name = trimTrailingBlanks(known.name);
    if (name.empty()) name = fallbackName(record);
    if (name.empty()) name = kUnknownDeviceName;
    player.diskKind = known.diskKind;
    copyName(player, name);
    return true;
  }
  // Reached for NotFound and Damaged alike: a learnt player needs a drive letter whose volume can
  // be measured.
  char letter = letterOf(record);
  if (!letter || !holdsMakerWord(record)) return false;
  player.diskKind = kDiskKindFlash;
  // Only a volume above 512 MiB makes a HARDDISK player; exactly 536870912 bytes, or a failed
  // query, stays FLASH.
  if (auto total = volumeTotalBytes(rootOf(letter)); total && *total > kHarddiskThresholdBytes)
    player.diskKind = kDiskKindHarddisk;
  std::string name = recordText(record.nameText);
  if (name.empty()) name = fallbackName(record);
  if (name.empty()) name = kUnknownDeviceName;
  copyName(player, name);
  // An unwritable database still lets the player in for this run. A
  // record of this pair that is there but broken is not written again:
  // each detection would add another.
  if (lookup == PlayerLookup::NotFound) AppendPlayer(record, player);
  return true;
}

bool DetectPlayer(PlayerDevice& player) {
  if (player.present) {
    char letter = playerDriveLetter(player);
    // Bit 0 of the mask is A, so C is tested by shifting right by 2. A player whose letter
    // vanished is dropped in this call; a rescan waits for the next call.
    if (letter && (win::GetLogicalDrives() >> (letter - 'A') & 1)) return true;
    player.present = 0;
    return false;
  }
  UsbLibrary usb;
  if (!usb.loaded()) return false;
  for (const UsbDeviceRecord& record : usb.records()) {
    // MatchUsbDevice has already written diskKind and name once it returns true. The first match
    // ends the scan even without a drive letter, and present then stays 0.
    if (!MatchUsbDevice(record, player)) continue;
    if (char letter = letterOf(record)) {
      std::snprintf(player.root, sizeof player.root, "%c:\\", letter);
      player.vendorId = record.vendorId;
      player.productId = record.productId;
      player.present = 1;
    }
    break;
  }
  return player.present != 0;
}

DetectionChange RunPlayerDetection(PlayerDevice& player, MusicCollection& playerCollection) {
  std::uint32_t was = player.present;
  DetectPlayer(player);
  // Only a change of present leads to work; a player still attached, or still absent, gives None.
  if (player.present == was) return DetectionChange::None;
  if (player.present) {
    CollectionKind kind =
        player.diskKind == kDiskKindHarddisk ? CollectionKind::DiskPlayer : CollectionKind::FlashPlayer;
    // load runs on the collection that setup has just given its kind and drive letter.
    playerCollection.setup(kind, playerDriveLetter(player));
    playerCollection.load(player.name);
    return DetectionChange::Attached;
  }
  playerCollection.clear(true);
  return DetectionChange::Detached;
}

}  // namespace virelo
