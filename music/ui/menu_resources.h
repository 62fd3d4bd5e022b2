// The menu resources of the music manager as data: the main menu 171 (the
// library window's menu bar) and the context menus 221, one popup per node
// kind of the library tree and per kind of song list. Both are translated
// with TranslateMenu before use.
#pragma once

#include <string_view>

#include "music/core/menu_model.h"

namespace virelo {

Menu MainMenuResource();
Menu ContextMenuResource();

// Popups of menu 221 by their name ("PC_ROOT", "LISTCTRL" ...); nullptr
// for a name it does not have.
const MenuItem* ContextPopup(const Menu& contextMenus, std::string_view name);

}  // namespace virelo
