// An older player of the table installed on a simulated machine as its own
// installer left it: its uninstall entry and settings, program folder,
// start-menu entries, the chip family's shell extension, its drivers and
// their services or class registrations, its device entries. What Pellion
// removes, and only that, so that a removal can be checked whole.
//
// Windows Me carried its own USB storage driver: the older players brought
// no SCSI miniport and no device class of their own there.
#pragma once

#include <string>

namespace pellion {

struct LegacyPlayerNames {
  std::string displayName;   // in its uninstall entry
  std::string settingsName;  // what its settings, folders and menus are named after
  std::string company;
};

// The names record `index` installs under (only records with an uninstall key have them).
LegacyPlayerNames LegacyPlayerNamesOf(std::size_t index);

// false with a message for an index past the table or a machine that
// cannot be written.
bool InstallLegacyPlayer(std::size_t index, std::string* error);

}  // namespace pellion
