/*
 * Loads the numbered texts of the language file that config.ini names for the system language,
 * keeping them in a map by number.
 */
#include "diskcheck/core/drivon_texts.h"

#include "music/core/language_config.h"
#include "platform/win/profile.h"

namespace drivon {

const int DrivonTexts::kNumbers[14] = {1003, 1004, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12};

void DrivonTexts::load(const std::string& programFolder, win::LANGID systemLanguage) {
  texts_.clear();
  std::string file =
      virelo::ReadConfigForLanguage(virelo::ConfigIniPath(programFolder), kDrivonConfigSection, "LANG", systemLanguage);
  // With no language file named, the map stays empty and text returns "" for every number.
  if (file.empty()) return;
  std::string path = programFolder + file;
  for (int number : kNumbers) {
    // Each value fits 259 bytes plus its terminator; a missing key yields an empty string.
    char slot[260] = {};
    win::GetPrivateProfileStringA("STR", std::to_string(number).c_str(), "", slot, sizeof slot, path.c_str());
    texts_[number] = slot;
  }
}

const char* DrivonTexts::text(int number) const {
  auto it = texts_.find(number);
  return it == texts_.end() ? "" : it->second.c_str();
}

}  // namespace drivon
