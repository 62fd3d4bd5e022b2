/*
 * Keeps the user's language identifier when its primary language, the low ten bits, has texts,
 * else English.
 */
#include "updater/app/updater_language.h"

namespace pendrel {

win::LANGID ChooseUpdaterLanguage(win::LANGID userLanguage) {
  switch (userLanguage & 0x3FF) {
    case 0x04:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x11:
    case 0x12:
      return userLanguage;
    default:
      return 0x0009;
  }
}

}  // namespace pendrel
