/*
 * Checks that host::WindowsLocaleOf turns a POSIX locale name into the Windows language ID and
 * code page, with the territory, the @ modifier and the encoding suffix each deciding or not
 * deciding the answer, and "C.UTF-8" and the empty name both giving 0x0409 and 1252.
 */
#include "platform/host/host_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(HostLocale, LanguageAndCodePageAsWindowsGivesThem) {
  struct Case {
    const char* locale;
    win::LANGID langId;
    win::UINT codePage;
  } cases[] = {
      {"ja_JP.UTF-8", 0x0411, 932}, {"zh_CN.UTF-8", 0x0804, 936}, {"zh_TW.UTF-8", 0x0404, 950},
      {"zh_HK", 0x0C04, 950},       {"ko_KR.UTF-8", 0x0412, 949}, {"ru_RU.UTF-8", 0x0419, 1251},
      {"uk_UA", 0x0422, 1251},      {"pl_PL.UTF-8", 0x0415, 1250}, {"sr_RS@latin", 0x081A, 1250},
      {"sr_RS", 0x0C1A, 1251},      {"el_GR.UTF-8", 0x0408, 1253}, {"tr_TR", 0x041F, 1254},
      {"he_IL", 0x040D, 1255},      {"ar_EG", 0x0401, 1256},      {"lt_LT", 0x0427, 1257},
      {"vi_VN", 0x042A, 1258},      {"th_TH", 0x041E, 874},       {"de_DE.UTF-8", 0x0407, 1252},
      {"en_US.UTF-8", 0x0409, 1252}, {"C.UTF-8", 0x0409, 1252},   {"", 0x0409, 1252},
  };
  // Each case is checked on its own and tagged with its locale, so a single wrong mapping names
  // itself without stopping the others.
  for (const Case& c : cases) {
    host::WindowsLocale w = host::WindowsLocaleOf(c.locale);
    EXPECT_EQ(w.langId, c.langId) << c.locale;
    EXPECT_EQ(w.codePage, c.codePage) << c.locale;
  }
}

}  // namespace
