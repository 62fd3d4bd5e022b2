/*
 * Builds toolkit menus from menu-model items, recursing into popups. Each command action keeps its
 * number as data and, when triggered, calls the frame's onCommand with it. Just before a menu
 * shows, it asks the frame's commandEnabled for every numbered action, so enabling follows the
 * frame's state at that moment.
 */
#include "music/ui/qt_menus.h"

#include "music/ui/c_main_frame.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

void fillMenu(QMenu& menu, const std::vector<MenuItem>& items, CMainFrame& frame) {
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::Separator: menu.addSeparator(); break;
      case MenuItem::Kind::Popup: fillMenu(*menu.addMenu(ui::FromAnsi(item.caption)), item.items, frame); break;
      case MenuItem::Kind::Command: {
        QAction* action = menu.addAction(ui::FromAnsi(item.caption));
        int id = static_cast<int>(item.command);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, &frame, [&frame, id] { frame.onCommand(id); });
        break;
      }
    }
  }
  // Separators and submenu actions carry no data, so this check skips them. Each submenu gets its
  // own hook from the recursive call.
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, &frame] {
    for (QAction* action : menu.actions())
      if (action->data().isValid()) action->setEnabled(frame.commandEnabled(action->data().toInt()));
  });
}

}  // namespace

QMenu* PopupMenu(const MenuItem& popup, CMainFrame& frame, QWidget* parent) {
  auto* menu = new QMenu(parent);
  fillMenu(*menu, popup.items, frame);
  return menu;
}

}  // namespace virelo
