/*
 * Builds both menu resources as plain values: each call returns a new Menu tree of popups,
 * commands and separators, with untranslated captions and command ids. The main menu carries the
 * menu bar's popups. The context menu is a flat list of named popups, one of which ContextPopup
 * picks by name. Command ids are shared between the two, so a command behaves the same wherever it
 * is chosen.
 */
#include "music/ui/menu_resources.h"

namespace virelo {

// The text after a tab is only the accelerator shown beside the caption. The last two popups reuse
// the library tree's command ids (for example 32770 and 32786), which are the same ones the
// context popups carry.
Menu MainMenuResource() {
  return Menu{{
      PopupItem("File", {CommandItem("&Add...\tCtrl+A", 1108), SeparatorItem(),
                         CommandItem("&Settings\tCtrl+S", 32816), SeparatorItem(), CommandItem("&Exit", 1100)}),
      PopupItem("Play", {CommandItem("&Play/Pause\tCtrl+P", 1107), CommandItem("Jump to &up music\tCtrl+Left", 1111),
                         CommandItem("Jump to &next music\tCtrl+Right", 1112), SeparatorItem(),
                         CommandItem("&Increase volume\tCtrl+Up", 32812),
                         CommandItem("&Decrease volume\tCtrl+Down", 32813), SeparatorItem(),
                         CommandItem("Switch to Mini Player(&Z)\tCtrl+Z", 32814)}),
      PopupItem("Operate", {CommandItem("&Refresh", 32815), SeparatorItem(), CommandItem("Run Virelo Agent", 32820)}),
      PopupItem("Help", {CommandItem("&Help contents", 32811), CommandItem("Virelo &Update", 32824), SeparatorItem(),
                         CommandItem("&About Virelo...", 57664)}),
      PopupItem("My &music library",
                {CommandItem("&Add music files", 32770), CommandItem("&Search folder and add music files", 32773),
                 CommandItem("Load M3U file to list", 32771), SeparatorItem(), CommandItem("Create &New list", 32776),
                 CommandItem("D&elete all list", 32777), SeparatorItem(),
                 CommandItem("&Download all music files to player", 32775),
                 CommandItem("&Download all list to player", 32778), SeparatorItem(),
                 CommandItem("&Clear all music files and list", 32774)}),
      PopupItem("My &player",
                {CommandItem("&Add music files", 32786), CommandItem("Create &New list", 32788),
                 CommandItem("D&elete all list", 32789), SeparatorItem(),
                 CommandItem("&Upload all record files to PC", 32798), CommandItem("&Clear record files", 32795),
                 SeparatorItem(), CommandItem("&Clear all music files and list", 32787), SeparatorItem(),
                 CommandItem("View player information", 32818)}),
  }};
}

// Each popup's caption here is a lookup key for ContextPopup, not text shown to the user; only the
// items under it appear. The tree's popups hold tree commands, while LISTCTRL and CDLIST hold
// song-list commands. Saving as M3U is therefore 32772 on the tree but 32808 in LISTCTRL, and the
// two are separate commands with their own enable rules. 32771 appears in both PC_ROOT and
// PC_LISTROOT as one command.
Menu ContextMenuResource() {
  return Menu{{
      PopupItem("PC_ROOT", {CommandItem("&Add music files", 32770),
                            CommandItem("&Search folder and add music files", 32773),
                            CommandItem("Load M3U file to list", 32771), SeparatorItem(),
                            CommandItem("&Download all music files to player", 32775), SeparatorItem(),
                            CommandItem("&Clear all music files and list", 32774)}),
      PopupItem("PC_LISTROOT", {CommandItem("Create &New list", 32776), CommandItem("Load M3U file to list", 32771),
                                SeparatorItem(), CommandItem("&Download all list to player", 32778), SeparatorItem(),
                                CommandItem("D&elete all list", 32777)}),
      PopupItem("PC_LIST", {CommandItem("&Add music files to list", 32779),
                            CommandItem("&Download list to player", 32783),
                            CommandItem("Save list as M3U file", 32772), SeparatorItem(),
                            CommandItem("&Rename list", 32782), CommandItem("&Clear list", 32780),
                            CommandItem("D&elete list", 32781)}),
      PopupItem("PC_X", {CommandItem("&Download music files in list to player", 32785),
                         CommandItem("Save list as M3U file", 32772), SeparatorItem(),
                         CommandItem("D&elete music files in list", 32784)}),
      PopupItem("MP3_ROOT", {CommandItem("&Add music files", 32786), SeparatorItem(),
                             CommandItem("&Clear all music files and list", 32787), SeparatorItem(),
                             CommandItem("View player information", 32818)}),
      PopupItem("MP3_RECORD", {CommandItem("&Upload all record files to PC", 32798), SeparatorItem(),
                               CommandItem("&Clear record files", 32795)}),
      PopupItem("MP3_LISTROOT", {CommandItem("Create &New list", 32788), SeparatorItem(),
                                 CommandItem("D&elete all list", 32789)}),
      PopupItem("MP3_LIST", {CommandItem("&Add music files to list", 32790), SeparatorItem(),
                             CommandItem("&Rename list", 32793), CommandItem("&Clear list", 32791),
                             CommandItem("D&elete list", 32792)}),
      PopupItem("MP3_X", {CommandItem("D&elete music files in list", 32794)}),
      PopupItem("CDTREE", {CommandItem("Extract all CD tracks to WAV files", 32796),
                           CommandItem("Extract all CD tracks to MP3 files", 32797)}),
      PopupItem("LISTCTRL", {CommandItem("&Play music", 32799), SeparatorItem(),
                             CommandItem("&Add music files to list", 32803),
                             CommandItem("Save list as M3U file", 32808),
                             CommandItem("Selected music files &download to player", 32809),
                             CommandItem("Selected record files &upload to PC", 32810), SeparatorItem(),
                             CommandItem("&Open music file with explore", 32805), CommandItem("Edit &Lyric", 32806),
                             CommandItem("&Edit ID3", 32807), SeparatorItem(),
                             CommandItem("Delete selected music files", 32804)}),
      PopupItem("CDLIST", {CommandItem("&Play music", 32799), SeparatorItem(),
                           CommandItem("Extract selected CD tracks to WAV files", 32800),
                           CommandItem("Extract selected CD tracks to MP3 files", 32801)}),
  }};
}

// A linear scan of the top-level items, in which only popups count. The first popup whose caption
// equals the name exactly, case included, wins. The pointer refers into contextMenus.items and
// stays valid only as long as that Menu lives unchanged.
const MenuItem* ContextPopup(const Menu& contextMenus, std::string_view name) {
  for (const MenuItem& item : contextMenus.items)
    if (item.kind == MenuItem::Kind::Popup && item.caption == name) return &item;
  return nullptr;
}

}  // namespace virelo
