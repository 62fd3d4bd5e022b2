/*
 * Maps a Windows language ID to its ANSI code page by the primary language in the low ten bits.
 * The full ID is examined only for Chinese and for Croatian, Bosnian and Serbian.
 * IsKnownAnsiCodePage accepts exactly the pages AnsiCodePageOf can return.
 */
#include "platform/win/locales.h"

namespace win {

UINT AnsiCodePageOf(LANGID language) {
  // 0x0411 masks to 0x11 and gives 932. 0x0804 masks to 0x04, is not a traditional-Chinese ID and
  // gives 936.
  switch (language & 0x3FF) {
    case 0x11: return 932;  // Japanese
    case 0x12: return 949;  // Korean
    case 0x04:              // Chinese: Taiwan, Hong Kong and Macao write traditional characters
      return language == 0x0404 || language == 0x0C04 || language == 0x1404 ? 950 : 936;
    case 0x1A:  // Croatian, Bosnian and Serbian: Serbian in Cyrillic letters takes 1251
      return language == 0x0C1A || language == 0x201A ? 1251 : 1250;
    case 0x05: case 0x15: case 0x0E: case 0x18: case 0x1B: case 0x24: case 0x1C: return 1250;
    case 0x19: case 0x22: case 0x23: case 0x02: case 0x2F: case 0x3F: case 0x40: case 0x50: case 0x44: return 1251;
    case 0x08: return 1253;
    case 0x1F: case 0x2C: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x29: case 0x20: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    default: return 1252;
  }
}

bool IsKnownAnsiCodePage(UINT codePage) {
  switch (codePage) {
    case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
      return true;
    default:
      return false;
  }
}

}  // namespace win
