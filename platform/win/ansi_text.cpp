/*
 * Gives the character-aware byte operations of an ANSI code page by consulting one table per code
 * page: which bytes lead a double-byte character, and each byte's upper case. Tables are built on
 * first use and kept for the life of the process, and each thread caches the last table it used.
 * Every path and case function walks the text the same way, stepping two bytes at a lead byte that
 * has a byte after it, so a trail byte is never taken for a separator, a dot or a letter.
 */
#include "platform/win/ansi_text.h"

#include <locale.h>
#include <wctype.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/win/codepage.h"

namespace win {
namespace {

// What a code page says of each byte: whether it leads a double-byte
// character, and its upper case when it is a letter of its own.
struct CodePageTable {
  // Set only for the double-byte code pages 932, 936, 949 and 950; all false in every other code
  // page.
  bool lead[256] = {};
  // Indexed by the unsigned byte; a byte without an upper case of its own maps to itself.
  char upper[256] = {};
};

// Marks the inclusive range from..to as lead bytes.
void markLeads(CodePageTable& t, int from, int to) {
  for (int b = from; b <= to; ++b) t.lead[b] = true;
}

// A single byte's upper case through Unicode: the byte as a character of
// the code page, its simple upper case, and back when that is one byte too.
char upperThroughUnicode(unsigned char b, UINT codePage, locale_t utf8) {
  // Round trip: the byte is converted to UTF-8, one character is decoded and upper-cased in the
  // UTF-8 locale, then converted back.
  std::string text = AnsiToUtf8(std::string(1, static_cast<char>(b)), codePage);
  std::size_t i = 0;
  char32_t c = NextUtf8(text, i);
  // A byte the code page does not define, a byte that gives more than one character, or a missing
  // locale keeps the byte unchanged.
  if (c == 0xFFFD || i != text.size() || !utf8) return static_cast<char>(b);
  wint_t up = towupper_l(static_cast<wint_t>(c), utf8);
  if (up == static_cast<wint_t>(c)) return static_cast<char>(b);
  std::string back;
  AppendUtf8(back, static_cast<char32_t>(up));
  std::string ansi = Utf8ToAnsi(back, codePage);
  // Utf8ToAnsi gives '?' or more than one byte for an upper case the code page cannot hold, and
  // then the byte keeps itself.
  return ansi.size() == 1 && ansi[0] != '?' ? ansi[0] : static_cast<char>(b);
}

std::unique_ptr<CodePageTable> buildTable(UINT codePage) {
  auto t = std::make_unique<CodePageTable>();
  // ASCII letters are upper-cased by subtracting 32 in every code page, e.g. 'a' 0x61 becomes 'A'
  // 0x41; all other bytes start as themselves.
  for (int b = 0; b < 256; ++b) t->upper[b] = static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  switch (codePage) {
    // Double-byte code pages stop here: only ASCII letters change, and their high bytes get no
    // case.
    case 932:
      markLeads(*t, 0x81, 0x9F);
      markLeads(*t, 0xE0, 0xFC);
      return t;
    case 936:
    case 949:
    case 950:
      markLeads(*t, 0x81, 0xFE);
      return t;
    default: break;
  }
  // One locale shared by all builds; if newlocale fails it is null and upperThroughUnicode keeps
  // every byte as it is.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  // Only 0x80..0xFF need the round trip; below that the ASCII rule already holds.
  for (int b = 0x80; b < 256; ++b) t->upper[b] = upperThroughUnicode(static_cast<unsigned char>(b), codePage, utf8);
  return t;
}

const CodePageTable& tableOf(UINT codePage) {
  thread_local UINT lastPage = 0;
  thread_local const CodePageTable* last = nullptr;
  // last is checked as well as lastPage, so code page 0 cannot match before this thread's first
  // lookup.
  if (last && lastPage == codePage) return *last;
  // The mutex and the map are allocated and never freed here, so table pointers cached per thread
  // stay valid whatever the order of thread exit and static destruction.
  static std::mutex& mutex = *new std::mutex;
  static auto& tables = *new std::map<UINT, std::unique_ptr<CodePageTable>>;
  std::lock_guard lock(mutex);
  // operator[] adds an empty slot for a new code page, and the table is built under the lock, so
  // each code page is built once.
  auto& slot = tables[codePage];
  if (!slot) slot = buildTable(codePage);
  lastPage = codePage;
  last = slot.get();
  return *last;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) { return tableOf(CodePage).lead[TestChar] ? TRUE : FALSE; }

BOOL IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(GetACP(), TestChar); }

LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD) {
  if (!lpCurrentChar || !*lpCurrentChar) return const_cast<LPSTR>(lpCurrentChar);
  // A lead byte followed by the terminating zero counts as one byte, so the step never passes the
  // end of the string.
  bool pair = tableOf(CodePage).lead[static_cast<unsigned char>(*lpCurrentChar)] && lpCurrentChar[1] != 0;
  return const_cast<LPSTR>(lpCurrentChar + (pair ? 2 : 1));
}

LPSTR CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags) {
  // A null pointer, or a current position at or before the start, gives lpStart.
  if (!lpStart || !lpCurrentChar || lpCurrentChar <= lpStart) return const_cast<LPSTR>(lpStart);
  // Only a walk from the start tells a trail byte from a lead byte.
  LPCSTR p = lpStart;
  for (;;) {
    LPCSTR next = CharNextExA(static_cast<WORD>(CodePage), p, dwFlags);
    // Stops at the last character that starts before lpCurrentChar; next == p means the
    // terminating zero was reached. In code page 932, for bytes 0x81 0x5C 'A' with lpCurrentChar
    // at 'A', the walk goes from 0 to 2 and returns offset 0, not the trail byte at 1.
    if (next >= lpCurrentChar || next == p) return const_cast<LPSTR>(p);
    p = next;
  }
}

LPSTR CharNextA(LPCSTR lpsz) { return CharNextExA(static_cast<WORD>(GetACP()), lpsz, 0); }

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  return CharPrevExA(static_cast<WORD>(GetACP()), lpszStart, lpszCurrent, 0);
}

std::size_t CharBytes(std::string_view s, std::size_t i, UINT codePage) {
  // A lead byte that is the last byte of s counts as 1.
  return i + 1 < s.size() && tableOf(codePage).lead[static_cast<unsigned char>(s[i])] ? 2 : 1;
}

std::size_t LastPathSeparator(std::string_view path, UINT codePage) {
  const CodePageTable& t = tableOf(codePage);
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size();) {
    // A lead byte with a byte after it skips both, so a trail byte equal to a backslash or a slash
    // is not taken as a separator.
    if (t.lead[static_cast<unsigned char>(path[i])] && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (isSeparator(path[i])) last = i;
    ++i;
  }
  return last;
}

std::size_t FileNameOffset(std::string_view path, UINT codePage) {
  std::size_t cut = LastPathSeparator(path, codePage);
  // No separator gives 0, so the whole path is the file name; for "dir" plus a backslash plus
  // "x.mp3" the offset is 4.
  return cut == std::string_view::npos ? 0 : cut + 1;
}

std::string_view FileNameOf(std::string_view path, UINT codePage) {
  return path.substr(FileNameOffset(path, codePage));
}

std::string_view FolderOf(std::string_view path, UINT codePage) {
  return path.substr(0, FileNameOffset(path, codePage));
}

std::size_t ExtensionOffset(std::string_view path, UINT codePage) {
  const CodePageTable& t = tableOf(codePage);
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < path.size();) {
    if (t.lead[static_cast<unsigned char>(path[i])] && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    // A separator after a dot drops that dot, so a dot that is only in a folder name gives npos.
    if (isSeparator(path[i])) dot = std::string_view::npos;
    // The last dot of the file name wins: "x.tar.gz" gives 5.
    if (path[i] == '.') dot = i;
    ++i;
  }
  return dot;
}

bool EndsWithPathSeparator(std::string_view path, UINT codePage) {
  std::size_t last = LastPathSeparator(path, codePage);
  // Only a separator that is the very last character counts; a trailing trail byte equal to a
  // backslash does not.
  return last != std::string_view::npos && last + 1 == path.size();
}

std::vector<std::string> SplitPath(std::string_view path, UINT codePage) {
  const CodePageTable& t = tableOf(codePage);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Running to i == size emits the last component even without a trailing backslash.
  for (std::size_t i = 0; i <= path.size();) {
    if (i < path.size() && t.lead[static_cast<unsigned char>(path[i])] && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    // Only the backslash splits here, so '/' stays inside a component; leading, doubled or
    // trailing backslashes add no empty part.
    if (i == path.size() || path[i] == '\\') {
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  return parts;
}

std::string_view CutText(std::string_view text, std::size_t maxBytes, UINT codePage) {
  // Text that fits is returned whole.
  if (text.size() <= maxBytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t step = CharBytes(text, end, codePage);
    // Stops before a character that would end past maxBytes: for 'A', a two-byte character and 'B'
    // with maxBytes 2, end reaches 1, the next step would reach 3, so the result is just "A".
    if (end + step > maxBytes) break;
    end += step;
  }
  return text.substr(0, end);
}

char AnsiToUpper(char c, UINT codePage) { return tableOf(codePage).upper[static_cast<unsigned char>(c)]; }

std::string FoldCase(std::string_view text, UINT codePage) {
  const CodePageTable& t = tableOf(codePage);
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    // The trail byte is skipped unchanged, so a trail byte in 'a'..'z' stays lower case.
    if (t.lead[b] && i + 1 < out.size()) {
      ++i;
      continue;
    }
    out[i] = t.upper[b];
  }
  return out;
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b, UINT codePage) {
  // Folding keeps every byte count, so strings of different lengths never compare equal.
  if (a.size() != b.size()) return false;
  const CodePageTable& t = tableOf(codePage);
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    // Only a's byte decides whether a pair starts here; b's two bytes must then match exactly.
    if (t.lead[ca] && i + 1 < a.size()) {
      // Lead and trail byte compare exactly.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    // Single bytes compare by their upper case from the table.
    if (t.upper[ca] != t.upper[static_cast<unsigned char>(b[i])]) return false;
  }
  return true;
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  // Null pointers compare as empty strings; both sides are folded with the machine's code page
  // first.
  std::string fa = FoldCase(a ? a : "", GetACP()), fb = FoldCase(b ? b : "", GetACP());
  for (std::size_t i = 0;; ++i) {
    unsigned char ca = i < fa.size() ? static_cast<unsigned char>(fa[i]) : 0;
    unsigned char cb = i < fb.size() ? static_cast<unsigned char>(fb[i]) : 0;
    // Folded bytes compare as unsigned, and the end of the shorter string reads as 0, so "AB"
    // sorts before "ABC".
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// These overloads use the machine's code page from GetACP().
std::size_t LastPathSeparator(std::string_view path) { return LastPathSeparator(path, GetACP()); }
std::size_t FileNameOffset(std::string_view path) { return FileNameOffset(path, GetACP()); }
std::string_view FileNameOf(std::string_view path) { return FileNameOf(path, GetACP()); }
std::string_view FolderOf(std::string_view path) { return FolderOf(path, GetACP()); }
std::size_t ExtensionOffset(std::string_view path) { return ExtensionOffset(path, GetACP()); }
bool EndsWithPathSeparator(std::string_view path) { return EndsWithPathSeparator(path, GetACP()); }
std::vector<std::string> SplitPath(std::string_view path) { return SplitPath(path, GetACP()); }
std::string FoldCase(std::string_view text) { return FoldCase(text, GetACP()); }
bool AnsiEqualNoCase(std::string_view a, std::string_view b) { return AnsiEqualNoCase(a, b, GetACP()); }

}  // namespace win
