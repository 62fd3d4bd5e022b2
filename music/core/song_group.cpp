/*
 * Keeps a group's members as an ordered vector of record pointers, with two lazily built indexes
 * for groups larger than 16: a member set for contains and a position map for indexOf. Once built,
 * the member set is kept in step by appends and removals. The position map survives appends but is
 * dropped by removals and reorders, then rebuilt by the next large indexOf. The name is a fixed
 * 64-byte field holding either text or a genre number in its first four bytes.
 */
#include "music/core/song_group.h"

#include <algorithm>
#include <cstring>

namespace virelo {
namespace {

// Below this size a plain scan is quicker than any index.
constexpr std::size_t kScanLimit = 16;

}  // namespace

SongGroup::SongGroup(CollectionKind owner, GroupKind kind, std::string_view name) : owner_(owner), kind_(kind) {
  setName(name);
}

void SongGroup::setName(std::string_view name) {
  // Zeroing first leaves every byte after the name zero, as the list file stores it.
  std::memset(name_, 0, sizeof name_);
  std::size_t n = std::min(name.size(), kGroupNameBytes - 1);
  // Also cut at an embedded NUL, so name() and the stored bytes agree.
  n = std::min(n, static_cast<std::size_t>(std::find(name.begin(), name.begin() + n, '\0') - name.begin()));
  // The copy is skipped for an empty view, whose data pointer may be null, as with the {} that
  // forGenre passes.
  if (n) std::memcpy(name_, name.data(), n);
}

SongGroup SongGroup::forGenre(CollectionKind owner, std::int32_t genre) {
  SongGroup group(owner, GroupKind::Genre, {});
  std::uint32_t bits = static_cast<std::uint32_t>(genre);
  // Stored little-endian: genre 17 gives the bytes 11 00 00 00, and -1 gives four FF bytes.
  for (int i = 0; i < 4; ++i) group.name_[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return group;
}

std::string_view SongGroup::name() const { return std::string_view(name_, ::strnlen(name_, kGroupNameBytes)); }

std::int32_t SongGroup::genre() const {
  std::uint32_t bits = 0;
  // Each byte goes through unsigned char so that a byte such as 0xFF does not sign-extend over the
  // higher bits.
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(name_[i])) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

void SongGroup::buildMemberSet() const {
  memberSet_.clear();
  memberSet_.insert(members_.begin(), members_.end());
  memberSetBuilt_ = true;
}

bool SongGroup::contains(const SongRecord* record) const {
  if (!memberSetBuilt_) {
    // Small groups are answered by a scan and never build the set.
    if (members_.size() <= kScanLimit) return std::find(members_.begin(), members_.end(), record) != members_.end();
    buildMemberSet();
  }
  return memberSet_.count(record) != 0;
}

bool SongGroup::add(SongRecord* record) {
  // A null record is refused.
  if (!record || contains(record)) return false;
  appendNew(record);
  return true;
}

void SongGroup::appendNew(SongRecord* record) {
  // The new record's position is its index before the push, so an existing position map stays
  // correct.
  if (positionsBuilt_) positions_.emplace(record, static_cast<int>(members_.size()));
  members_.push_back(record);
  if (memberSetBuilt_) memberSet_.insert(record);
}

bool SongGroup::remove(const SongRecord* record) {
  // With the set built, a non-member is rejected without scanning the vector.
  if (memberSetBuilt_ && memberSet_.count(record) == 0) return false;
  auto it = std::find(members_.begin(), members_.end(), record);
  if (it == members_.end()) return false;
  members_.erase(it);
  if (memberSetBuilt_) memberSet_.erase(record);
  // Every member after the removed one moves down a place, so the whole map is dropped.
  positions_.clear();
  positionsBuilt_ = false;
  return true;
}

int SongGroup::indexOf(const SongRecord* record) const {
  if (!positionsBuilt_) {
    if (members_.size() <= kScanLimit) {
      auto it = std::find(members_.begin(), members_.end(), record);
      return it == members_.end() ? -1 : static_cast<int>(it - members_.begin());
    }
    // Built once the group is larger than 16, and kept until a removal or reorder.
    positions_.clear();
    positions_.reserve(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i) positions_.emplace(members_[i], static_cast<int>(i));
    positionsBuilt_ = true;
  }
  auto it = positions_.find(record);
  return it == positions_.end() ? -1 : it->second;
}

bool SongGroup::reorder(const std::vector<SongRecord*>& order) {
  if (order.size() != members_.size()) return false;
  std::unordered_set<const SongRecord*> seen;
  seen.reserve(order.size());
  // Each entry must already be a member and appear only once; with equal sizes and distinct
  // members, this makes order a permutation of the members.
  for (const SongRecord* r : order)
    if (!contains(r) || !seen.insert(r).second) return false;
  members_ = order;
  positions_.clear();
  positionsBuilt_ = false;
  return true;
}

void SongGroup::removeAll(const std::unordered_set<const SongRecord*>& records) {
  std::size_t before = members_.size();
  // The remaining members keep their order.
  std::erase_if(members_, [&records](const SongRecord* r) { return records.count(r) != 0; });
  // Nothing matched, so both indexes are still correct.
  if (members_.size() == before) return;
  if (memberSetBuilt_)
    for (const SongRecord* r : records) memberSet_.erase(r);
  positions_.clear();
  positionsBuilt_ = false;
}

void SongGroup::clearMembers() {
  members_.clear();
  memberSet_.clear();
  memberSetBuilt_ = false;
  positions_.clear();
  positionsBuilt_ = false;
  // The shuffle order was built for the old members, so it is reset too.
  shuffleCount = 0;
  shuffleOrder.clear();
}

}  // namespace virelo
