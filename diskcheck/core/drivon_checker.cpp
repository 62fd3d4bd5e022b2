/*
 * Holds the dialog's state without a window. refresh stores the device array, keeps the indexes of
 * the records that have a drive number and selects the first; selecting fills the information text
 * and picks the button's mode from the PLAYERINFO lookup. pressButton acts on the selected record
 * through AddPlayer or RemovePlayer and sets the mode again from the result.
 */
#include "diskcheck/core/drivon_checker.h"

#include "diskcheck/core/drivon_database.h"
#include "diskcheck/core/drivon_device.h"

namespace drivon {

DrivonChecker::DrivonChecker(std::string playerInfo, const DrivonTexts& texts)
    : playerInfo_(std::move(playerInfo)), texts_(texts) {}

void DrivonChecker::refresh(std::vector<UsbDeviceRecord> records) {
  records_ = std::move(records);
  listed_.clear();
  selection_ = -1;
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i].driveNumber != 0) listed_.push_back(i);
  if (!listed_.empty()) {
    select(0);
    return;
  }
  mode_ = ButtonMode::Add;
  enabled_ = false;
  information_.clear();
}

std::vector<std::string> DrivonChecker::listEntries() const {
  std::vector<std::string> out;
  for (std::size_t i : listed_) out.push_back(DisplayName(records_[i]));
  return out;
}

bool DrivonChecker::select(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= listed_.size()) return false;
  selection_ = index;
  showSelected();
  return true;
}

const UsbDeviceRecord* DrivonChecker::selected() const {
  // selection_ indexes listed_, whose entries index records_.
  return selection_ < 0 ? nullptr : &records_[listed_[static_cast<std::size_t>(selection_)]];
}

void DrivonChecker::showSelected() {
  // Only reached through select with a checked index, so r is not null here.
  const UsbDeviceRecord* r = selected();
  information_ = InformationText(*r, texts_);
  if (RootOf(*r).empty()) {
    mode_ = ButtonMode::Add;
    enabled_ = false;
    return;
  }
  mode_ = IsKnownPlayer(playerInfo_, *r) ? ButtonMode::Remove : ButtonMode::Add;
  enabled_ = true;
}

bool DrivonChecker::pressButton() {
  const UsbDeviceRecord* r = selected();
  if (!r || !enabled_) return false;
  bool changed;
  if (mode_ == ButtonMode::Add) {
    changed = AddPlayer(playerInfo_, *r);
    if (changed) mode_ = ButtonMode::Remove;
  } else {
    changed = RemovePlayer(playerInfo_, *r) == virelo::PlayerRemoval::Removed;
    // The mode is looked up again rather than flipped, so it stays Remove while a matching record
    // is still found.
    mode_ = IsKnownPlayer(playerInfo_, *r) ? ButtonMode::Remove : ButtonMode::Add;
  }
  enabled_ = true;
  return changed;
}

}  // namespace drivon
