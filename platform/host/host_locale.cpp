/*
 * Maps a POSIX locale name onto a Windows language id and takes the ANSI code page from that
 * language. It strips the modifier and codeset, splits language from territory, then walks a
 * first-match table. The environment version chooses which variable's name to map.
 */
#include "platform/host/host_locale.h"

#include <cstdlib>
#include <string_view>

#include "platform/win/locales.h"

namespace host {
namespace {

struct LanguageEntry {
  std::string_view language;   // ISO 639 code
  std::string_view territory;  // "" for any
  win::LANGID langId;
};

// The first entry whose language (and territory, when given) matches wins.
constexpr LanguageEntry kLanguages[] = {
    {"ja", "", 0x0411},   {"ko", "", 0x0412},   {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04},
    {"zh", "MO", 0x1404}, {"zh", "SG", 0x1004}, {"zh", "", 0x0804},
    {"cs", "", 0x0405},  {"pl", "", 0x0415},  {"hu", "", 0x040E},  {"ro", "", 0x0418},
    {"hr", "", 0x041A},  {"sk", "", 0x041B},  {"sl", "", 0x0424},  {"sq", "", 0x041C},
    {"bs", "", 0x141A},
    {"ru", "", 0x0419},  {"uk", "", 0x0422},  {"be", "", 0x0423},  {"bg", "", 0x0402},
    {"mk", "", 0x042F},  {"sr", "", 0x0C1A},  {"kk", "", 0x043F},  {"ky", "", 0x0440},
    {"mn", "", 0x0450},  {"tt", "", 0x0444},
    {"el", "", 0x0408},  {"tr", "", 0x041F},  {"az", "", 0x042C},  {"he", "", 0x040D},
    {"ar", "", 0x0401},  {"fa", "", 0x0429},  {"ur", "", 0x0420},  {"et", "", 0x0425},
    {"lv", "", 0x0426},  {"lt", "", 0x0427},  {"vi", "", 0x042A},  {"th", "", 0x041E},
    {"de", "", 0x0407},  {"fr", "", 0x040C},  {"es", "", 0x0C0A},  {"it", "", 0x0410},
    {"pt", "BR", 0x0416}, {"pt", "", 0x0816}, {"nl", "", 0x0413},  {"sv", "", 0x041D},
    {"da", "", 0x0406},  {"nb", "", 0x0414},  {"no", "", 0x0414},  {"fi", "", 0x040B},
    {"en", "GB", 0x0809},
};

// An unset variable and an empty one both count as absent.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

WindowsLocale WindowsLocaleOf(const std::string& posixLocale) {
  std::string_view name = posixLocale;
  // language[_territory][.codeset][@modifier]
  std::string_view modifier;
  // For example, sr_RS.UTF-8@latin gives modifier "latin" and leaves sr_RS.UTF-8.
  if (std::size_t at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  // Drops the codeset, so ja_JP.UTF-8 becomes ja_JP.
  name = name.substr(0, name.find('.'));
  std::size_t underscore = name.find('_');
  std::string_view language = name.substr(0, underscore);
  // Without an underscore there is no territory, so only entries with an empty territory can
  // match. For example, plain "zh" skips the TW, HK, MO and SG rows.
  std::string_view territory = underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
  // Serbian and Bosnian in Latin letters keep the Central European page.
  win::LANGID langId = 0x0409;
  // Checked before the table, whose sr row would otherwise match first.
  if (language == "sr" && modifier == "latin") {
    langId = 0x081A;
  } else {
    for (const LanguageEntry& e : kLanguages) {
      // Territory rows come before their language's catch-all, so pt_BR finds its own row before
      // pt, and pt_PT falls to pt.
      if (e.language == language && (e.territory.empty() || e.territory == territory)) {
        langId = e.langId;
        break;
      }
    }
  }
  return {langId, win::AnsiCodePageOf(langId)};
}

WindowsLocale WindowsLocaleOfEnvironment() {
  // Each variable falls back to the next. With none set, the empty name gives the default.
  return WindowsLocaleOf(envOr("LC_ALL", envOr("LC_MESSAGES", envOr("LANG", ""))));
}

}  // namespace host
