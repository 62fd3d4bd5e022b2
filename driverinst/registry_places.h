// Registry keys the exports share.
#pragma once

namespace pellion {

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Where Windows lists applications by file name. (This library once wrote
// "Apps Paths", a key no system has, so nothing was ever removed there.)
inline constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// The Explorer's orders of the start menu, per user. (They were once
// written with a leading backslash, which the registry refuses.)
inline constexpr const char* kMenuOrderKeys[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\&Programs",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs",
};

}  // namespace pellion
