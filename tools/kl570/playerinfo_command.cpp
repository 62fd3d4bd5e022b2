// kl570 playerinfo lookup | add | remove: the player database PLAYERINFO
// beside the music manager, as the disk checker Drivon edits it.
//   lookup --vid HEX --pid HEX  the pair as the music manager's lookup and
//                               the disk checker's find it (exit 1: unknown)
//   lookup                      every attached USB disk with a drive letter,
//                               its information and what the button offers
//   add [--disk N | --vid --pid]     the attached disk (the N-th listed, or
//                               the first with these ids) is appended
//   remove --vid HEX --pid HEX  the pair's record goes, with everything up
//                               to the next VID line
//   remove --disk N             the same for an attached disk
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "diskcheck/core/drivon_checker.h"
#include "diskcheck/core/drivon_database.h"
#include "diskcheck/core/drivon_device.h"
#include "diskcheck/core/drivon_texts.h"
#include "music/core/file_utils.h"
#include "music/core/player_database.h"
#include "music/core/player_detection.h"
#include "platform/win/machine.h"
#include "platform/win/system.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/player_show.h"

namespace kl570 {
namespace {

struct Pair {
  std::uint16_t vendorId = 0, productId = 0;
};

// Leading signs are refused because strtoul would accept "-1" and wrap it. The whole text must be
// consumed, and the value must fit 16 bits: "1f" gives 31, while "10000" and "1g" fail.
bool readHex(const std::string& text, std::uint16_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (errno || *end || v > 0xFFFF) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// --vid and --pid, both or neither; false with the usage printed in *rc.
bool pairOf(const CommandLine& call, std::optional<Pair>& pair, int* rc) {
  // Neither option given leaves the pair unset and succeeds. Only one of them, or a bad value, is
  // a usage error.
  auto vid = call.value("vid"), pid = call.value("pid");
  if (!vid && !pid) return true;
  Pair p;
  if (!vid || !pid || !readHex(*vid, p.vendorId) || !readHex(*pid, p.productId)) {
    *rc = Usage("--vid and --pid go together, each a hexadecimal id up to ffff");
    return false;
  }
  pair = p;
  return true;
}

// Masks each id to 16 bits and pads it to four lower-case hex digits; for example, 1 and 255 give
// "0001:00ff". The 16-byte buffer holds these 9 characters and the terminator.
std::string hexPair(std::uint32_t vid, std::uint32_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4x:%.4x", vid & 0xFFFF, pid & 0xFFFF);
  return text;
}


// The disk checker's dialog over the USB disks attached now.
struct Checker {
  // path and texts are declared before checker, so both exist when checker is built from them;
  // texts are filled only in the body afterwards. The program identity is set to Drivon before the
  // texts load. The checker is refreshed even when the USB library did not load, so every caller
  // tests loaded first.
  Checker() : path(virelo::playerInfoPath()), checker(path, texts) {
    win::SetProgramIdentity("Drivon");
    texts.load(virelo::programFolder(), win::GetSystemDefaultLangID());
    virelo::UsbLibrary usb;
    loaded = usb.loaded();
    checker.refresh(usb.records());
  }
  // The listed disk of that index, or the first with those ids; -1 when none.
  int find(const std::optional<std::string>& disk, const std::optional<Pair>& pair) {
    // With --disk, the pair is ignored and the text must be a whole decimal index below the entry
    // count: with three entries, "2" gives 2, while "3" and "" give -1. Otherwise each entry is
    // selected in turn and the first match wins; with no pair that is entry 0. The selection is
    // left wherever the search stopped, so callers select again.
    int count = static_cast<int>(checker.listEntries().size());
    if (disk) {
      char* end = nullptr;
      long n = std::strtol(disk->c_str(), &end, 10);
      return !disk->empty() && !*end && n >= 0 && n < count ? static_cast<int>(n) : -1;
    }
    for (int i = 0; i < count; ++i) {
      checker.select(i);
      const UsbDeviceRecord* r = checker.selected();
      if (!pair || (r->vendorId == pair->vendorId && r->productId == pair->productId)) return i;
    }
    return -1;
  }

  std::string path;
  drivon::DrivonTexts texts;
  drivon::DrivonChecker checker;
  bool loaded = false;
};

// Asks the same file twice: once through the music manager's lookup and once through the disk
// checker's test. These two can disagree, and the text form points out the case where only the
// checker sees a record. The exit status is 0 only when the music manager's lookup finds the pair.
int lookUpPair(const CommandLine& call, const Pair& pair) {
  std::string path = virelo::playerInfoPath();
  virelo::PlayerDevice found;
  bool known = virelo::LookUpPlayerIn(path, pair.vendorId, pair.productId, found);
  bool checkerKnows = virelo::PlayerInfoHasPlayer(path, pair.vendorId, pair.productId);
  if (call.flag("json")) {
    JsonWriter j;
    j.beginObject()
        .key("file").value(ForTerminal(path))
        .key("vendorId").value(static_cast<unsigned>(pair.vendorId))
        .key("productId").value(static_cast<unsigned>(pair.productId))
        .key("found").value(known)
        .key("diskChecker").value(checkerKnows ? "remove" : "add");
    // diskKind, kind and name are written only for a pair the lookup found.
    if (known)
      j.key("diskKind").value(static_cast<unsigned>(found.diskKind))
          .key("kind").value(PlayerKindWord(found.diskKind))
          .key("name").value(ForTerminal(found.name));
    j.endObject();
    std::printf("%s\n", j.text().c_str());
  } else if (known) {
    std::printf("%s: %s \"%s\" in %s\n", hexPair(pair.vendorId, pair.productId).c_str(),
                PlayerKindWord(found.diskKind), ForTerminal(found.name).c_str(), ForTerminal(path).c_str());
  } else {
    std::printf("%s: not in %s%s\n", hexPair(pair.vendorId, pair.productId).c_str(), ForTerminal(path).c_str(),
                checkerKnows ? " (its record is broken; the disk checker can remove it)" : "");
  }
  return known ? 0 : 1;
}

// The JSON array is built in both modes but printed only with --json, where no disks gives "[]".
// The text form instead prints a line saying no disk was found.
int listDisks(const CommandLine& call) {
  Checker c;
  if (!c.loaded) return Fail("usb.dll cannot be loaded from the music manager's folder");
  std::vector<std::string> names = c.checker.listEntries();
  JsonWriter j;
  j.beginArray();
  if (names.empty() && !call.flag("json")) std::printf("no USB disk with a drive letter\n");
  for (std::size_t i = 0; i < names.size(); ++i) {
    c.checker.select(static_cast<int>(i));
    const UsbDeviceRecord& r = *c.checker.selected();
    // The button's mode for the selected disk tells whether its ids are already in the file
    // (Remove) or not (Add).
    const char* mode = c.checker.mode() == drivon::ButtonMode::Remove ? "remove" : "add";
    std::string information = WithNewlines(c.checker.information());
    if (call.flag("json")) {
      j.beginObject()
          .key("index").value(static_cast<int>(i))
          .key("name").value(ForTerminal(names[i]))
          .key("root").value(drivon::RootOf(r))
          .key("vendorId").value(static_cast<unsigned>(r.vendorId))
          .key("productId").value(static_cast<unsigned>(r.productId))
          .key("button").value(mode)
          .key("information").value(ForTerminal(information))
          .endObject();
    } else {
      std::printf("%zu  %s  %s  \"%s\"  button: %s\n%s\n\n", i, drivon::RootOf(r).c_str(),
                  hexPair(r.vendorId, r.productId).c_str(), ForTerminal(names[i]).c_str(), mode,
                  ForTerminal(information).c_str());
    }
  }
  j.endArray();
  if (call.flag("json")) std::printf("%s\n", j.text().c_str());
  return 0;
}

// Refuses a disk whose button would remove it, since that disk is already listed. Otherwise
// pressing the button appends the disk's record.
int add(const CommandLine& call, const std::optional<Pair>& pair) {
  Checker c;
  if (!c.loaded) return Fail("usb.dll cannot be loaded from the music manager's folder");
  int index = c.find(call.value("disk"), pair);
  if (index < 0) return Fail("no such USB disk with a drive letter (kl570 playerinfo lookup lists them)");
  c.checker.select(index);
  const UsbDeviceRecord& r = *c.checker.selected();
  std::string ids = hexPair(r.vendorId, r.productId);
  if (c.checker.mode() == drivon::ButtonMode::Remove) return Fail(ids + " is in " + ForTerminal(c.path) + " already");
  if (!c.checker.pressButton()) return Fail("cannot append to " + ForTerminal(c.path));
  std::printf("%s added to %s as %s \"%s\"\n", ids.c_str(), ForTerminal(c.path).c_str(), drivon::DiskWordFor(r),
              ForTerminal(drivon::RecordName(r)).c_str());
  return 0;
}

// With a pair, the record is removed from the file alone, without loading the USB library or
// listing disks.
int remove(const CommandLine& call, const std::optional<Pair>& pair) {
  if (pair) {
    std::string path = virelo::playerInfoPath();
    switch (virelo::RemovePlayerRecord(path, pair->vendorId, pair->productId)) {
      case virelo::PlayerRemoval::Removed:
        std::printf("%s removed from %s\n", hexPair(pair->vendorId, pair->productId).c_str(), ForTerminal(path).c_str());
        return 0;
      case virelo::PlayerRemoval::NotFound:
        return Fail(hexPair(pair->vendorId, pair->productId) + " is not in " + ForTerminal(path));
      case virelo::PlayerRemoval::Failed: return Fail("cannot rewrite " + ForTerminal(path));
    }
  }
  Checker c;
  if (!c.loaded) return Fail("usb.dll cannot be loaded from the music manager's folder");
  int index = c.find(call.value("disk"), std::nullopt);
  // --disk must be tested separately, because find with neither --disk nor a pair returns entry 0
  // and would otherwise pick the first disk.
  if (!call.value("disk") || index < 0) return Usage("playerinfo remove takes --vid HEX --pid HEX or --disk N");
  c.checker.select(index);
  std::string ids = hexPair(c.checker.selected()->vendorId, c.checker.selected()->productId);
  // An Add button means the disk's ids are not in the file, so there is nothing to remove.
  if (c.checker.mode() == drivon::ButtonMode::Add) return Fail(ids + " is not in " + ForTerminal(c.path));
  if (!c.checker.pressButton()) return Fail("cannot rewrite " + ForTerminal(c.path));
  std::printf("%s removed from %s\n", ids.c_str(), ForTerminal(c.path).c_str());
  return 0;
}

}  // namespace

// Only "playerinfo <subcommand>" is accepted as words. The ids are checked before any subcommand
// runs, and --disk excludes them. The identity set here as Virelo is replaced by Drivon wherever a
// Checker is built.
int RunPlayerInfo(const CommandLine& call) {
  const auto& w = call.words();
  if (w.size() != 2) return Usage("playerinfo takes lookup, add or remove and options");
  std::optional<Pair> pair;
  int rc = 0;
  if (!pairOf(call, pair, &rc)) return rc;
  if (pair && call.value("disk")) return Usage("--disk goes without --vid and --pid");
  SelectMachineOf(call);
  win::SetProgramIdentity("Virelo");
  if (w[1] == "lookup") return pair ? lookUpPair(call, *pair) : listDisks(call);
  if (w[1] == "add") return add(call, pair);
  if (w[1] == "remove") return remove(call, pair);
  return Usage("playerinfo takes lookup, add or remove");
}

}  // namespace kl570
