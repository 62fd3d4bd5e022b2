// Menus of the menu model as toolkit menus: each command carries its number
// (the action's data) and is enabled by the frame's rules when its popup
// opens; choosing it sends the command to the frame.
#pragma once

#include <QMenu>

#include "music/core/menu_model.h"

namespace virelo {

class CMainFrame;

// A popup of the menu model as a menu of its own, owned by parent.
QMenu* PopupMenu(const MenuItem& popup, CMainFrame& frame, QWidget* parent);

}  // namespace virelo
