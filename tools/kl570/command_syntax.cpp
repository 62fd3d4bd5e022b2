/*
 * Builds the table of kl570 commands, each row holding the command's words, its argument text with
 * the least and most argument counts, its options and a help line. Option values are checked by
 * ValueCheck closures made by the small factories here; each returns an empty string to accept a
 * value, or a message beginning "takes" to refuse it. Several checks reuse wholeNumber or
 * integerIn for the number parsing. The table is built once, on the first call to CommandSyntaxes,
 * and is kept for the life of the process.
 */
#include "tools/kl570/command_syntax.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "music/core/genre_names.h"
#include "tools/kl570/size_text.h"

namespace kl570 {
namespace {

// The whole text as a number of the given base; false for anything else.
bool wholeNumber(const std::string& text, int base, long double& out) {
  // strtold and strtoll skip leading whitespace, so without this test " 5" would pass. In base 16
  // a minus sign is refused because strtoll would otherwise read "-1" as a negative number.
  if (text.empty() || text[0] == ' ' || (base == 16 && text[0] == '-')) return false;
  char* end = nullptr;
  errno = 0;
  // Only base 10 text containing '.', 'e' or 'E' is read as a long double, so "0.5" and "1e3" are
  // accepted as decimals. In base 16 'e' is a digit, which is why the floating path is limited to
  // base 10.
  out = base == 10 && text.find_first_of(".eE") != std::string::npos ? std::strtold(text.c_str(), &end)
                                                                     : std::strtoll(text.c_str(), &end, base);
  // Accepted only when there is no range error and end reached the terminating NUL, meaning every
  // character was consumed. "12x" fails because end stops at 'x'. Overflowing text fails through
  // ERANGE.
  return errno == 0 && end && *end == '\0';
}

// Accepts a decimal whole number in the inclusive range [low, high], and the message names both
// bounds. For example, integerIn(0, 99) given "100" returns "takes a whole number from 0 to 99".
ValueCheck integerIn(long long low, long long high) {
  return [=](const std::string& text) -> std::string {
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(text.c_str(), &end, 10);
    // The empty test is needed: strtoll on "" returns 0 with end at the terminating NUL, so 0
    // would otherwise be accepted. A value too large for long long sets errno and is refused.
    if (text.empty() || errno || *end || n < low || n > high)
      return "takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return {};
  };
}

// Unlike integerIn, this check accepts fractions and exponents through wholeNumber, and both
// bounds are inclusive. For seconds from 0.1 to 3600, "0.05" is refused with "takes seconds from
// 0.1 to 3600", while "1e2" is accepted as 100.
ValueCheck numberIn(double low, double high, const std::string& what) {
  return [=](const std::string& text) -> std::string {
    long double n = 0;
    if (!wholeNumber(text, 10, n) || n < low || n > high) return "takes " + what;
    return {};
  };
}

ValueCheck oneOf(std::initializer_list<const char*> choices) {
  // The closure outlives the call, but the initializer_list's array does not, so the choices are
  // copied into owned strings first.
  std::vector<std::string> all(choices.begin(), choices.end());
  return [all](const std::string& text) -> std::string {
    for (const std::string& c : all)
      if (text == c) return {};
    std::string list;
    // Builds "a, b or c": nothing goes before the first choice, " or " before the last, and ", "
    // before the others. {"0","1","2"} gives "0, 1 or 2", and a single choice is shown on its own.
    for (std::size_t i = 0; i < all.size(); ++i) list += (i ? (i + 1 == all.size() ? " or " : ", ") : "") + all[i];
    return "takes " + list;
  };
}

ValueCheck hexNumber(unsigned long long high, const std::string& what) {
  return [=](const std::string& text) -> std::string {
    // An optional 0x or 0X prefix is removed before parsing, so "0x0409" is checked as "0409". A
    // bare "0x" leaves empty text, which wholeNumber refuses.
    std::string digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
    long double n = 0;
    // For hexNumber(0xFFFF, ...), "ffff" passes and "10000" (65536) is refused as above high.
    if (!wholeNumber(digits, 16, n) || n > static_cast<long double>(high)) return "takes " + what;
    return {};
  };
}

ValueCheck byteSize(const std::string& example) {
  return [=](const std::string& text) -> std::string {
    // The text is accepted only when ParseByteSize's result tests true; the example appears in the
    // message only.
    return ParseByteSize(text) ? std::string() : "takes a size such as " + example;
  };
}

ValueCheck versionText() {
  return [](const std::string& text) -> std::string {
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t dot = text.find('.', start);
      std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (!integerIn(0, 65535)(part).empty()) return "takes a version such as 1.2.3";
      ++parts;
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return parts == 3 ? std::string() : "takes a version such as 1.2.3";
  };
}

ValueCheck driveLetter() {
  return [](const std::string& text) -> std::string {
    std::string l = text;
    // "E:" is accepted as well as "E"; the colon is dropped only when the text is exactly two
    // characters long. The letter is then tested against the ASCII ranges A–Z and a–z.
    if (l.size() == 2 && l[1] == ':') l.pop_back();
    bool letter = l.size() == 1 && ((l[0] >= 'A' && l[0] <= 'Z') || (l[0] >= 'a' && l[0] <= 'z'));
    return letter ? std::string() : "takes a drive letter such as E";
  };
}

// Numbers separated by commas ("1,3" or "5,7,4").
ValueCheck numberList(double low, double high, const std::string& what) {
  // Each comma-separated item goes through wholeNumber in base 10 and must lie within [low, high].
  // An empty item, as in "1,,2" or a trailing comma, is refused because wholeNumber rejects empty
  // text. "5,7,4" passes all three items. The loop ends only by returning.
  return [=](const std::string& text) -> std::string {
    std::size_t start = 0;
    while (true) {
      std::size_t comma = text.find(',', start);
      std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      long double n = 0;
      if (!wholeNumber(item, 10, n) || n < low || n > high) return "takes " + what;
      if (comma == std::string::npos) return {};
      start = comma + 1;
    }
  };
}

// A genre by number or by its name in the ID3v1 list.
ValueCheck genre() {
  return [](const std::string& text) -> std::string {
    // A genre is accepted either as a whole number from 0 to 147 or as a name for which
    // GenreNumberOf returns a non-negative number. The number is tried first.
    if (integerIn(0, 147)(text).empty() || virelo::GenreNumberOf(text.c_str()) >= 0) return {};
    return "takes a genre number from 0 to 147 or a genre's name (Rock, Jazz, ...)";
  };
}

// Option rows that several commands share. json, yes and no carry no value and no check, while
// player and drive accept 0 to 99 and 0 to 25 respectively.
OptionSyntax json() { return {"json", "", "print JSON instead of text", {}}; }
OptionSyntax answerYes() { return {"yes", "", "answer Yes to every question", {}}; }
OptionSyntax answerNo() { return {"no", "", "answer No to every question", {}}; }
OptionSyntax playerNumber() { return {"player", "N", "the virtual player (0 first)", integerIn(0, 99)}; }
OptionSyntax cdDrive() { return {"drive", "N", "the CD drive (0 first)", integerIn(0, 25)}; }

std::vector<OptionSyntax> usbOptions() {
  // One checker serves both vid and pid, and each row gets its own copy of the std::function. The
  // text options have no check, so any text is accepted for them.
  const ValueCheck id = hexNumber(0xFFFF, "a hexadecimal id up to ffff");
  return {
      {"vid", "HEX", "USB vendor id", id},
      {"pid", "HEX", "USB product id", id},
      {"manufacturer", "TEXT", "the manufacturer text usb.dll reports", {}},
      {"usb-name", "TEXT", "the device name usb.dll reports", {}},
      {"description", "TEXT", "the description usb.dll reports", {}},
      {"scsi-vendor", "TEXT", "INQUIRY's vendor (8 characters)", {}},
      {"scsi-product", "TEXT", "INQUIRY's product (16 characters)", {}},
      {"scsi-revision", "TEXT", "INQUIRY's revision (4 characters)", {}},
  };
}

// Takes the first list by value and appends the second to it, so a command's own options stay
// ahead of the shared USB ones.
std::vector<OptionSyntax> with(std::vector<OptionSyntax> options, const std::vector<OptionSyntax>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::vector<CommandSyntax> makeTable() {
  // Code pages are compared as exact text, so "01252" or "1252 " is refused.
  const ValueCheck codePage = oneOf({"874", "932", "936", "949", "950", "1250", "1251", "1252", "1253", "1254",
                                     "1255", "1256", "1257", "1258"});
  // Shared by make-mp3 and cd rip, so both accept the same bit rates.
  const ValueCheck bitRate = oneOf({"8", "16", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "144",
                                    "160", "192", "224", "256", "320"});
  // Examples of the counts: {"vplayer", "set"} with 2 and 2 takes exactly KNOB and VALUE,
  // {"player", "download"} with 0 and -1 takes none or any number of songs, and {"library", "add"}
  // with 1 and -1 needs at least one path. The pellion row is the only one that sets passThrough.
  return {
      {{"machine", "init"}, "DIR", 1, 1,
       {{"os", "OS", "95, 98, me, nt4, 2000 or xp (xp)", oneOf({"95", "98", "me", "nt4", "2000", "xp"})},
        {"lang", "HEX", "the language id, as 0804 or 0x0409 (0409)", hexNumber(0xFFFF, "a hexadecimal language id such as 0804")},
        {"codepage", "CP", "the ANSI code page (the language's own)", codePage},
        {"aspi", "KIND", "on 9x: driver (Scalink's own) or system (the system's ASPI manager)", oneOf({"driver", "system"})}},
       "build a simulated machine with the kit installed"},
      {{"machine", "show"}, "", 0, 0, {json()}, "settings and drive map of the machine"},
      {{"machine", "devices"}, "", 0, 0, {json()}, "the device tree: each device's ids, class, driver key and service"},
      {{"machine", "services"}, "", 0, 0, {json()}, "the services (NT family): state, start, type, the file each loads"},
      {{"machine", "add-legacy-player"}, "INDEX", 1, 1, {},
       "install an older player of Pellion's table (0 to 37) as its own installer would"},
      {{"library", "add"}, "PATH...", 1, -1, {{"list", "NAME", "also add them to this user list (made when missing)", {}}},
       "add music files (or folders of them) to the PC library"},
      {{"library", "remove"}, "PATH...", 1, -1, {}, "remove songs from the PC library"},
      {{"library", "show"}, "", 0, 0, {json()}, "the PC library: songs, user lists and groups"},
      {{"lst", "dump"}, "FILE", 1, 1, {json()}, "decode a VIRELO.LST list file"},
      {{"m3u", "read"}, "FILE", 1, 1, {}, "the paths an M3U list names"},
      {{"attrib"}, "WINPATH...", 1, -1, {}, "file attributes as the letters R H S A"},
      {{"make-mp3"}, "PATH", 1, 1,
       {{"seconds", "S", "its length in seconds (3)", numberIn(0.1, 3600, "seconds from 0.1 to 3600")},
        {"bitrate", "KBPS", "the bit rate (128): 8 to 320 as MPEG has them", bitRate},
        {"rate", "HZ", "the sample rate (44100)", oneOf({"8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100", "48000"})},
        {"frequency", "HZ", "the tone's pitch (440)", numberIn(20, 20000, "a pitch from 20 to 20000 Hz")},
        {"vbr", "", "a variable bit rate with a Xing header", {}},
        {"title", "TEXT", "the title tag", {}},
        {"artist", "TEXT", "the artist tag", {}},
        {"album", "TEXT", "the album tag", {}},
        {"genre", "N", "the genre: its number (0 to 147) or its name", genre()}},
       "write a tone as an MP3 file with tags"},
      {{"fw", "make-components"}, "DIR", 1, 1,
       {{"product", "VERSION", "the product version of the files (1.1.0)", versionText()},
        {"component", "VERSION", "the component version of the files (1.1.0)", versionText()}},
       "write the four firmware component files"},
      {{"fw", "probe"}, "", 0, 0,
       {json(), {"firmware", "DIR", "the folder of the component files", {}}},
       "find the player as the updater does: chip, media table, current and upgrade versions"},
      {{"vplayer", "add"}, "", 0, 0,
       with({{"kind", "KIND", "disk (a data drive above 512 MiB) or flash (at most 512 MiB)", oneOf({"disk", "flash"})},
             {"size", "SIZE", "its whole size, such as 64M or 2G", byteSize("64M")},
             {"mode", "MODE", "msc (a disk) or recovery", oneOf({"msc", "recovery"})},
             {"letter", "X", "the data drive's letter", driveLetter()},
             {"firmware", "VERSION", "the firmware versions it reports (1.0.0)", versionText()}},
            usbOptions()),
       "put a virtual player into the simulated machine"},
      {{"vplayer", "show"}, "", 0, 0, {json(), playerNumber()}, "its mode, drive letter, media table and knobs"},
      {{"vplayer", "set"}, "KNOB VALUE", 2, 2, {playerNumber()},
       "set a fault knob (or mode msc|recovery, vanished 0|1)"},
      {{"vplayer", "plug"}, "", 0, 0, {playerNumber()}, "plug the player in (its drive letter comes)"},
      {{"vplayer", "unplug"}, "", 0, 0, {playerNumber()}, "pull the player out (its drive letter goes)"},
      {{"player", "detect"}, "", 0, 0, {json()},
       "find the player as the music manager does (learning a new one) and print its information"},
      {{"player", "show"}, "", 0, 0, {json()}, "the player's songs, user lists, groups and recordings"},
      {{"player", "download"}, "[SONG...]", 0, -1,
       {{"list", "NAME", "into this player list (made when missing)", {}},
        {"all", "", "every PC song whose file exists", {}},
        {"lists", "", "each PC user list to the player list of its name", {}},
        {"list-of", "NAME", "one PC user list to the player list of its name", {}},
        answerYes(), answerNo()},
       "copy PC songs (and their lyric files) onto the detected player"},
      {{"player", "add-files"}, "PATH...", 1, -1,
       {{"list", "NAME", "into this player list", {}}, answerYes(), answerNo()},
       "copy music files (or folders of them) onto the player"},
      {{"player", "delete"}, "[SONG...]", 0, -1,
       {{"all", "", "every song and list", {}}, {"list", "NAME", "the songs of this list", {}}, answerYes(), answerNo()},
       "delete songs (or lists, or everything) on the player"},
      {{"player", "upload-recordings"}, "FOLDER", 1, 1, {}, "copy the player's recordings into a PC folder"},
      {{"usb", "list"}, "", 0, 0, {json()}, "the USB disk records usb.dll returns now"},
      {{"usb", "add-disk"}, "", 0, 0,
       with({{"size", "SIZE", "its size (256M)", byteSize("256M")},
             {"letter", "X", "its drive letter", driveLetter()},
             {"no-letter", "", "a disk without a drive letter", {}}},
            usbOptions()),
       "put a plain USB disk (no player) into the simulated machine"},
      {{"playerinfo", "lookup"}, "", 0, 0,
       {{"vid", "HEX", "USB vendor id", hexNumber(0xFFFF, "a hexadecimal id up to ffff")},
        {"pid", "HEX", "USB product id", hexNumber(0xFFFF, "a hexadecimal id up to ffff")}, json()},
       "PLAYERINFO as the music manager and the disk checker read it"},
      {{"playerinfo", "add"}, "", 0, 0,
       {{"disk", "N", "the attached USB disk (0 first)", integerIn(0, 99)},
        {"vid", "HEX", "USB vendor id", hexNumber(0xFFFF, "a hexadecimal id up to ffff")},
        {"pid", "HEX", "USB product id", hexNumber(0xFFFF, "a hexadecimal id up to ffff")}},
       "add an attached USB disk to PLAYERINFO as the disk checker does"},
      {{"playerinfo", "remove"}, "", 0, 0,
       {{"disk", "N", "the attached USB disk (0 first)", integerIn(0, 99)},
        {"vid", "HEX", "USB vendor id", hexNumber(0xFFFF, "a hexadecimal id up to ffff")},
        {"pid", "HEX", "USB product id", hexNumber(0xFFFF, "a hexadecimal id up to ffff")}},
       "take a record out of PLAYERINFO, with everything up to the next VID line"},
      {{"pellion"}, "[EXPORT [ARGS...]]", 0, -1, {json()},
       "load Pellion as an installer does and call one export (without one: the exports)", true},
      {{"vcd", "make-disc"}, "DIR", 1, 1,
       {{"tracks", "N", "how many audio tracks (3)", integerIn(1, 99)},
        {"seconds", "S[,S...]", "their lengths: one for all, or one per track (5)", numberList(0.1, 4440, "lengths such as 5 or 5,7,4 (seconds)")},
        {"data-track", "", "a data track after the audio, as on a multisession disc", {}}},
       "write a disc file with generated audio (tones) into DIR"},
      {{"vcd", "add"}, "DISC", 1, 1, {{"letter", "X", "the drive's letter", driveLetter()}},
       "put a virtual CD drive holding that disc into the simulated machine"},
      {{"vcd", "show"}, "", 0, 0, {json(), cdDrive()}, "its tray, disc, tracks and knobs"},
      {{"vcd", "eject"}, "", 0, 0, {cdDrive()}, "open its tray (running programs are asked first)"},
      {{"vcd", "load"}, "", 0, 0, {cdDrive()}, "close its tray"},
      {{"vcd", "set"}, "KNOB VALUE", 2, 2, {cdDrive()},
       "jitter SAMPLES, read-errors LBA[-LBA],...|off, delay-ms MS, not-ready 0|1"},
      {{"cd", "drives"}, "", 0, 0, {json()}, "the CD drives the music manager finds, with their state"},
      {{"cd", "toc"}, "", 0, 0, {json(), cdDrive()}, "the disc's table of contents with the track boundaries"},
      {{"cd", "discid"}, "", 0, 0, {cdDrive()}, "its freedb disc ID, length and query"},
      {{"cd", "lookup"}, "", 0, 0, {cdDrive(), {"server", "HOST[:PORT]", "the freedb server (config.ini's)", {}}},
       "ask freedb for the disc's names"},
      {{"cd", "rip"}, "", 0, 0,
       {cdDrive(),
        {"wav", "", "WAV files", {}},
        {"mp3", "", "MP3 files", {}},
        {"bitrate", "KBPS", "the MP3 bit rate (192)", bitRate},
        {"tracks", "N[,N...]", "these tracks only", numberList(1, 99, "track numbers such as 1,3")},
        {"folder", "DIR", "where the album's folder goes (C:\\CD)", {}},
        {"album", "NAME", "the album's name", {}},
        {"library", "", "add the MP3 files to the PC library", {}},
        {"list", "", "and to a list named after the album", {}},
        {"lookup", "", "name the tracks from freedb first", {}},
        {"server", "HOST[:PORT]", "the freedb server", {}},
        answerYes(), answerNo()},
       "extract tracks to files; MP3 files may go into the PC library and a list"},
      {{"cd", "play"}, "TRACK", 1, 1, {cdDrive()}, "analogue play of a track"},
      {{"cd", "stop"}, "", 0, 0, {cdDrive()}, "stop analogue play"},
      {{"cd", "install"}, "", 0, 0, {}, "on this computer: put Scalink and mp3enc.dll where the CD commands find them"},
      {{"play"}, "PATH...", 0, -1,
       {{"cd", "TRACK", "play this track of the CD instead of files", integerIn(1, 99)},
        cdDrive(),
        {"seek", "MS", "start this far into the first song", integerIn(0, INT32_MAX)},
        {"repeat", "0|1|2", "off, the whole group, the song", oneOf({"0", "1", "2"})},
        {"shuffle", "", "play the group in a shuffled order", {}},
        {"seconds", "S", "stop after this much play", numberIn(0.001, 1e9, "a number of seconds")},
        {"record", "WAV", "write what the simulated sound card plays to a WAV file", {}}},
       "play music files (a folder: the songs under it) or a CD track with position and lyrics; "
       "keys: space pause, n next, p previous, left/right seek 5 s, up/down volume, q quit"},
      {{"lrc", "line"}, "FILE MS", 2, 2, {json()}, "the lyric line the player shows at a position (ms)"},
      {{"lrc", "dump"}, "FILE", 1, 1, {json()}, "the lyric file's lines with their times, and its offset"},
  };
}

}  // namespace

const std::vector<CommandSyntax>& CommandSyntaxes() {
  // This function-local static is built on the first call, thread-safely since C++11. Every caller
  // gets a reference to the same vector, and it stays valid, along with the check closures it
  // holds, until the program exits.
  static const std::vector<CommandSyntax> table = makeTable();
  return table;
}

}  // namespace kl570
