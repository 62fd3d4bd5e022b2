#include "platform/ui/qt_interaction.h"

#include <gtest/gtest.h>

namespace {

TEST(QtInteraction, FiltersInTheKitsFormBecomeNameFilters) {
  struct Case {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"M3U Files(*.m3u)|*.m3u;||", {"M3U Files(*.m3u) (*.m3u)"}},
      {"MP3 files (*.mp3)|*.mp3|All files (*.*)|*.*", {"MP3 files (*.mp3) (*.mp3)", "All files (*.*) (*.*)"}},
      {"Music|*.mp3;*.wma||", {"Music (*.mp3 *.wma)"}},
      {"", {}},
      {"Lonely", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::NameFiltersOf(c.filter), c.expected) << c.filter;
}

}  // namespace
