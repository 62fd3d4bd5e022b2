// The platform tests every export asks, from the platform's version
// information.
#pragma once

namespace pellion {

bool IsNtFamily();
// Major version 4, minor 90 or more.
bool IsWindowsMe();
// Major version 4, minor 10 or less, outside the NT family (NT 4 has the
// same numbers and is not Windows 95 or 98).
bool IsWindows9598();

}  // namespace pellion
