// GUIDs: the 16-byte record and its registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

bool operator==(const GUID& a, const GUID& b);

// Upper-case hexadecimal digits in braces, as the registry keeps them.
std::string GuidToString(const GUID& guid);
// Accepts the braced form in either case; false for anything else.
bool GuidFromString(std::string_view text, GUID& out);

}  // namespace win
