// Dialog 102 of Drivon without its window: the list of USB disks with a
// drive letter, the information of the selected one, and the add/remove
// button with its mode. The window shows what this holds.
#pragma once

#include <string>
#include <vector>

#include "components/usb/usb_device_record.h"

namespace drivon {

class DrivonTexts;

enum class ButtonMode { Remove = 0, Add = 1 };

class DrivonChecker {
 public:
  DrivonChecker(std::string playerInfo, const DrivonTexts& texts);

  // A new device array (what XLoadUsbInfo returned now): lists the disks
  // that have a drive letter and selects the first.
  void refresh(std::vector<UsbDeviceRecord> records);
  // Display names of the listed disks (list box 1000).
  std::vector<std::string> listEntries() const;
  // Selection change; false for an index outside the list.
  bool select(int index);
  // The button: adds or removes the selected disk and sets the mode anew.
  // false when it is disabled or the file was not changed.
  bool pressButton();

  const UsbDeviceRecord* selected() const;
  ButtonMode mode() const { return mode_; }
  bool buttonEnabled() const { return enabled_; }
  const std::string& information() const { return information_; }

 private:
  void showSelected();

  std::string playerInfo_;
  const DrivonTexts& texts_;
  std::vector<UsbDeviceRecord> records_;
  std::vector<std::size_t> listed_;  // indexes into records_
  int selection_ = -1;
  ButtonMode mode_ = ButtonMode::Add;
  bool enabled_ = false;
  std::string information_;
};

}  // namespace drivon
