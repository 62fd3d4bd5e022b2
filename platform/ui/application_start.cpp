/*
 * Brings a windowed program up in a fixed order. First it checks that the requested machine can be
 * used; if not, it prints the reason and returns before registering anything. Next it records the
 * program's identity and process, creates the toolkit application and fixes its style. It then
 * picks a font from the machine's ANSI code page and installs the Qt interaction for dialogs.
 */
#include "platform/ui/application_start.h"

#include <QFont>
#include <cstdio>

#include "platform/ui/qt_interaction.h"
#include "platform/win/codepage.h"
#include "platform/win/interaction.h"
#include "platform/win/machine.h"
#include "platform/win/window_directory.h"

namespace ui {

const char* DefaultFontFamily(unsigned codePage) {
  switch (codePage) {
    case 936: return "Noto Sans CJK SC";
    case 950: return "Noto Sans CJK TC";
    case 932: return "Noto Sans CJK JP";
    case 949: return "Noto Sans CJK KR";
    default: return "DejaVu Sans";
  }
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const ProgramIdentity& identity) {
  // An empty string means the machine can be used.
  std::string problem = win::MachineSelectionProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return nullptr;
  }
  win::SetProgramIdentity(identity.name);
  win::RegisterRunningProcess(identity.exeFile);
  // argc is taken by reference because QApplication keeps using it for the application's lifetime.
  auto app = std::make_unique<QApplication>(argc, argv);
  app->setApplicationName(QString::fromStdString(identity.name));
  // The windows keep the look they were drawn for, whatever the desktop's.
  QApplication::setStyle("Fusion");
  // The machine's ANSI code page selects the family; for example, 936 gives the simplified Chinese
  // CJK family.
  QFont font(DefaultFontFamily(win::GetACP()));
  font.setPixelSize(12);
  QApplication::setFont(font);
  win::SetInteraction(std::make_shared<QtInteraction>());
  return app;
}

}  // namespace ui
