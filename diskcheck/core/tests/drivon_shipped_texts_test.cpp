// Drivon's language files as the kit ships them: config.ini names one for
// English and one for Chinese (code page 936), each holding every number
// Drivon reads, with the placeholders its formats are filled with.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "diskcheck/core/drivon_device.h"
#include "diskcheck/core/drivon_texts.h"
#include "music/core/tests/music_collection_test_support.h"
#include "platform/win/codepage.h"

namespace {

using collectiontest::kProgramFolder;

// The printf conversions of a text: x for a hexadecimal id, f, s; ? otherwise.
std::string conversions(const std::string& text) {
  std::string kinds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (++i < text.size() && text[i] == '%') continue;
    while (i < text.size() && std::string("-+ #0.123456789").find(text[i]) != std::string::npos) ++i;
    char c = i < text.size() ? text[i] : '\0';
    kinds += c == 'x' || c == 'X' ? 'x' : c == 'f' ? 'f' : c == 's' ? 's' : '?';
  }
  return kinds;
}

TEST(DrivonShippedTexts, EveryNumberHasATextWithItsPlaceholders) {
  const std::map<int, std::string> placeholders = {{3, "f"}, {11, "f"}, {5, "xs"}, {6, "xs"},
                                                   {12, "s"}, {7, "s"},  {8, "s"}};
  struct Language {
    win::LANGID id;
    win::UINT codePage;
  } languages[] = {{0x0409, 1252}, {0x0804, 936}, {0x0407, 1252}};
  for (const Language& language : languages) {
    SCOPED_TRACE(language.id);
    collectiontest::PlayerMachine machine(collectiontest::PlayerMachineSpec(language.codePage));
    std::filesystem::copy(std::filesystem::path(kltest::SourceDir()) / "components/language/virelo",
                          machine.hostPath(kProgramFolder), std::filesystem::copy_options::recursive);
    drivon::DrivonTexts texts;
    texts.load(kProgramFolder, language.id);
    for (int number : drivon::DrivonTexts::kNumbers) {
      std::string text = texts.text(number);
      EXPECT_FALSE(text.empty()) << number;
      auto it = placeholders.find(number);
      EXPECT_EQ(conversions(text), it == placeholders.end() ? "" : it->second) << number << ": " << text;
    }
    if (language.codePage == 936) {
      std::string heading = texts.text(1);
      EXPECT_NE(win::AnsiToUtf8(heading), heading);  // really Chinese, in code page 936
    }
  }
}

}  // namespace
