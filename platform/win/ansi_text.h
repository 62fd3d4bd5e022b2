// Byte strings of an ANSI code page character by character, as Windows'
// own character functions see them: in the double-byte code pages (932
// Japanese, 936 simplified Chinese, 949 Korean, 950 traditional Chinese) a
// lead byte and the byte after it are one character, and that second byte
// may be 0x5C, the backslash, or a letter. Every split, search and cut of a
// path or a name in the kit goes through here, so that no such character is
// ever taken apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
BOOL IsDBCSLeadByte(BYTE TestChar);
// The next character, and the one before lpCurrentChar (never before lpStart).
LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
LPSTR CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags);
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);

// The bytes of the character that starts at s[i]: 2 for a lead byte with a
// byte after it, else 1.
std::size_t CharBytes(std::string_view s, std::size_t i, UINT codePage);

// The last path separator ('\' or '/') that is a character of its own;
// npos when there is none.
std::size_t LastPathSeparator(std::string_view path, UINT codePage);
// Where the file-name part begins: after the last separator, else 0.
std::size_t FileNameOffset(std::string_view path, UINT codePage);
std::string_view FileNameOf(std::string_view path, UINT codePage);
// The path up to and including its last separator ("" without one).
std::string_view FolderOf(std::string_view path, UINT codePage);
// The dot that begins the file name's extension; npos when the file name
// has none.
std::size_t ExtensionOffset(std::string_view path, UINT codePage);
bool EndsWithPathSeparator(std::string_view path, UINT codePage);
// The components between backslashes, empty ones left out.
std::vector<std::string> SplitPath(std::string_view path, UINT codePage);
// At most maxBytes of text, never half a double-byte character.
std::string_view CutText(std::string_view text, std::size_t maxBytes, UINT codePage);

// Case as Windows compares names: the letters of the code page (ASCII and
// the single-byte letters of the single-byte code pages) in upper case;
// double-byte characters stay as they are.
char AnsiToUpper(char c, UINT codePage);
std::string FoldCase(std::string_view text, UINT codePage);
bool AnsiEqualNoCase(std::string_view a, std::string_view b, UINT codePage);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// The same with the machine's code page.
std::size_t LastPathSeparator(std::string_view path);
std::size_t FileNameOffset(std::string_view path);
std::string_view FileNameOf(std::string_view path);
std::string_view FolderOf(std::string_view path);
std::size_t ExtensionOffset(std::string_view path);
bool EndsWithPathSeparator(std::string_view path);
std::vector<std::string> SplitPath(std::string_view path);
std::string FoldCase(std::string_view text);
bool AnsiEqualNoCase(std::string_view a, std::string_view b);

}  // namespace win
