// Whether the user may write firmware: a member of the Administrators
// group on Windows 2000 and XP.
#pragma once

namespace pendrel {

// On a simulated machine its setting says so. On this computer: root, or a
// user who can open the volume of a removable drive for reading and
// writing (the player's block device: the disk group).
bool IsUserAdministrator();

}  // namespace pendrel
