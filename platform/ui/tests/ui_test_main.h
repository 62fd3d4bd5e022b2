// A toolkit application for the window tests of this folder (offscreen).
#pragma once

#include <QApplication>

namespace uitest {

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "platform_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace uitest
