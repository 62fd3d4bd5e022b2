// A registry hive as a text file in the REGEDIT4 form that Windows' and
// Wine's regedit read and write, so that a person can read a machine's
// registry and import it elsewhere:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\SOFTWARE\VIRELO]
//   "XDATA"=hex:00,00,00,00,08,00,00,00,...
//   "1105"=dword:00000064
//   @="default value"
//
// Texts are bytes of the machine's ANSI code page, as regedit writes them;
// a string that such a line cannot hold (line breaks, embedded NULs, no
// NUL at its end) is written as hex(1). Keys that hold only other keys are
// implied by their sub-keys. Lines end in CR LF; LF alone is read too, and
// so is the form of earlier versions of the kit ("KL570 registry 1").
#pragma once

#include <string>
#include <string_view>

#include "platform/win/registry_hive.h"

namespace win {

// The file of the keys below root, whose own name is rootName
// ("HKEY_CURRENT_USER").
std::string WriteRegistryFile(const RegistryKey& root, const std::string& rootName, UINT codePage);

// Fills root (emptied first) from a file's text; keys of another root are
// skipped. false when the text is no registry file of either form.
bool ReadRegistryFile(std::string_view text, const std::string& rootName, UINT codePage, RegistryKey& root);

}  // namespace win
