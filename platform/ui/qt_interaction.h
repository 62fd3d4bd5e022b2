// The interaction seam for people: the kit's message boxes, file pickers
// and the folder browser as toolkit dialogs. Texts are the machine's ANSI
// strings and paths its Windows paths on both sides of the seam. A worker
// thread that asks waits while the dialog runs on the user-interface thread.
#pragma once

#include <QStringList>

#include "platform/win/interaction.h"

namespace ui {

class QtInteraction : public win::Interaction {
 public:
  int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) override;
  std::vector<std::string> pickFiles(const win::FilePickRequest& request) override;
  std::optional<std::string> pickFolder(const std::string& title) override;
};

// "M3U Files(*.m3u)|*.m3u;||" as the toolkit's name filters:
// "M3U Files(*.m3u) (*.m3u)".
QStringList NameFiltersOf(const std::string& filter);

}  // namespace ui
