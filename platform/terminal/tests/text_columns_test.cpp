// Text measured and cut by the columns a terminal gives it.
#include "platform/terminal/text_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: the input text, the columns it gets, the exact text expected back and the
// columns that text measures.
struct FitCase {
  const char* what;
  std::string text;
  int columns;
  std::string fitted;
  int fittedColumns;
};

class FitToColumnsTable : public ::testing::TestWithParam<FitCase> {};

// Each row is checked three ways: the exact bytes, the measured width, and that the width stays
// within the columns asked for.
TEST_P(FitToColumnsTable, CutsAtCharactersWithAnEllipsis) {
  const FitCase& c = GetParam();
  std::string fitted = terminal::FitToColumns(c.text, c.columns);
  EXPECT_EQ(fitted, c.fitted) << c.what;
  EXPECT_EQ(terminal::DisplayColumns(fitted), c.fittedColumns) << c.what;
  // A negative column count is compared against zero, because FitToColumns gives empty text for
  // any count at or below zero.
  EXPECT_LE(terminal::DisplayColumns(fitted), c.columns < 0 ? 0 : c.columns) << c.what;
}

// 304 columns of text; cut to 79 this leaves room 78, so 78 letters plus the ellipsis make 79.
const std::string kLongName = std::string(300, 'x') + ".mp3";

// Parameter names come from the row index, because gtest allows only letters, digits and
// underscores there and the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Names, FitToColumnsTable,
    ::testing::Values(FitCase{"ascii that fits", "song.mp3", 20, "song.mp3", 8},
                      FitCase{"ascii exactly", "song.mp3", 8, "song.mp3", 8},
                      FitCase{"ascii cut", "abcdefghij", 5, "abcd\u2026", 5},
                      FitCase{"chinese that fits", "中文歌曲.mp3", 12, "中文歌曲.mp3", 12},
                      FitCase{"chinese cut on a character", "中文歌曲.mp3", 7, "中文歌\u2026", 7},
                      FitCase{"chinese character that would reach the ellipsis", "中文歌曲.mp3", 6, "中文\u2026", 5},
                      FitCase{"one column for a wide character", "中", 1, "\u2026", 1},
                      FitCase{"mixed", "a中b", 3, "a\u2026", 2},
                      FitCase{"combining mark kept whole", "e\u0301te\u0301", 3, "e\u0301te\u0301", 3},
                      FitCase{"combining mark stays on its letter", "e\u0301te\u0301x", 2, "e\u0301\u2026", 2},
                      FitCase{"longer than the line", kLongName, 79, std::string(78, 'x') + "\u2026", 79},
                      FitCase{"no columns", "abc", 0, "", 0},
                      FitCase{"controls and bad bytes become ?", "a\nb\033[2Jc\xff", 20, "a?b?[2Jc?", 9}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return "Case" + std::to_string(info.index); });

TEST(TextColumns, WidthsComeFromTheCharacterTable) {
  EXPECT_EQ(terminal::DisplayColumns("abc"), 3);
  EXPECT_EQ(terminal::DisplayColumns("中文"), 4);
  EXPECT_EQ(terminal::DisplayColumns("e\u0301"), 1);
  // Each half-width katakana character counts as one column, unlike the two-column Chinese
  // characters above.
  EXPECT_EQ(terminal::DisplayColumns("ｶﾀｶﾅ"), 4) << "half-width katakana take one column each";
  EXPECT_EQ(terminal::DisplayColumns(""), 0);
}

TEST(TextColumns, PrintableTextKeepsGoodTextAndNamesTheRest) {
  EXPECT_EQ(terminal::PrintableText("中文 é.mp3"), "中文 é.mp3");
  // The length-3 constructor keeps the embedded NUL; Glyphs reads it as one byte with c == 0 and
  // turns it into "?".
  EXPECT_EQ(terminal::PrintableText(std::string("a\0b", 3)), "a?b");
  // mbrtowc reports an incomplete sequence, so each pass drops one byte, resets the shift state
  // and emits "?", once for each of the two bytes.
  EXPECT_EQ(terminal::PrintableText("\xe4\xb8"), "??") << "a character cut short";
}

}  // namespace
