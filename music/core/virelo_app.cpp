/*
 * Sets up the program's path and folder, then loads the texts from that folder for the system's
 * default language.
 */
#include "music/core/virelo_app.h"

#include "platform/win/ansi_text.h"
#include "platform/win/paths.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

std::string runningProgram() {
  char path[win::MAX_PATH] = {};
  win::DWORD length = win::GetModuleFileNameA(nullptr, path, sizeof path);
  // When the path is truncated, GetModuleFileNameA returns the buffer size, so the length is
  // clamped to stay inside the buffer.
  if (length >= sizeof path) length = sizeof path - 1;
  return std::string(path, length);
}

}  // namespace

VireloApp::VireloApp() : VireloApp(runningProgram(), win::GetSystemDefaultLangID()) {}

VireloApp::VireloApp(const std::string& programPath, win::LANGID systemLanguage)
    : programPath_(programPath), systemLanguage_(systemLanguage) {
  programFolder_ = std::string(win::FolderOf(programPath_));
  texts_.load(programFolder_, systemLanguage_);
}

}  // namespace virelo
