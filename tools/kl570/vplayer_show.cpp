// kl570 vplayer show [--json] [--player N]
#include <cstdio>
#include <filesystem>

#include "platform/devices/player/player_setup.h"
#include "platform/devices/player/virtual_player.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/vplayer_commands.h"

namespace kl570 {

int VplayerShow(const CommandLine& call) {
  // Only "vplayer show" may appear as words. --json and --player come as options.
  if (call.words().size() != 2) return Usage("vplayer show takes only options");
  SelectMachineOf(call);
  auto folder = ChosenPlayerFolder(call);
  if (!folder) return 1;
  auto player = devices::VirtualPlayer::At(*folder);
  devices::PlayerDescription d = player->description();
  // present is asked of the player itself, apart from the description's vanished flag. The text
  // form uses both to pick its state word.
  bool present = player->present();
  const char* mode = d.mode == devices::PlayerMode::Recovery ? "recovery" : "msc";
  // A letter of 0 means no drive letter. That gives an empty string, which the text form prints as
  // "none".
  std::string letter = d.letter ? std::string(1, d.letter) : std::string();
  std::string data = (std::filesystem::path(*folder) / devices::kPlayerDataFolder).string();
  // A drive's file is held relative to the player folder. This joins the two into a full path for
  // both output forms.
  auto fileOf = [&](const devices::LogicalDrive& v) { return (std::filesystem::path(*folder) / v.file).string(); };
  // The JSON form writes one object on one line and returns before the text form is printed.
  if (call.flag("json")) {
    JsonWriter j;
    // The integer fields are cast to std::int64_t or std::uint64_t so that a fixed-width
    // JsonWriter value overload is used.
    j.beginObject()
        .key("folder").value(*folder)
        .key("mode").value(mode)
        .key("letter").value(letter)
        .key("present").value(present)
        .key("vanished").value(d.vanished)
        .key("chipRevision").value(static_cast<std::int64_t>(d.chipRevision))
        .key("capacity").value(static_cast<std::uint64_t>(d.capacity))
        .key("dataFolder").value(data)
        .key("drives").beginArray();
    for (const devices::LogicalDrive& v : d.drives) {
      j.beginObject()
          .key("number").value(static_cast<std::int64_t>(v.number))
          .key("type").value(static_cast<std::int64_t>(v.type))
          .key("tag").value(static_cast<std::int64_t>(v.tag))
          .key("size").value(static_cast<std::uint64_t>(v.size))
          .key("sectorSize").value(static_cast<std::int64_t>(v.sectorSize))
          .key("componentVersion").value(devices::FormatVersionPadded(v.componentVersion))
          .key("productVersion").value(devices::FormatVersionPadded(v.productVersion))
          .key("file").value(fileOf(v))
          .endObject();
    }
    j.endArray().key("knobs").beginObject();
    // Knob values are written as name and string pairs, in the order KnobValues gives them.
    for (const auto& [name, value] : devices::KnobValues(d.knobs)) j.key(name).value(value);
    j.endObject().endObject();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  // For the state word, present wins. Otherwise vanished prints "unplugged", and anything else
  // prints "not a disk now".
  std::printf("%s\n  mode %s, drive %s, %s, chip revision 0x%04x, %llu bytes of flash\n  data folder %s\n",
              folder->c_str(), mode, letter.empty() ? "none" : (letter + ":").c_str(),
              present ? "present" : d.vanished ? "unplugged" : "not a disk now", d.chipRevision,
              static_cast<unsigned long long>(d.capacity), data.c_str());
  std::printf("  number type tag  size        sector component   product     file\n");
  // The columns are padded to the header's widths. The tag is printed as two hex digits, e.g. 10
  // shows as 0x0a.
  for (const devices::LogicalDrive& v : d.drives)
    std::printf("  %-6u %-4u 0x%02x %-11llu %-6u %s %s %s\n", v.number, v.type, v.tag,
                static_cast<unsigned long long>(v.size), v.sectorSize,
                devices::FormatVersionPadded(v.componentVersion).c_str(),
                devices::FormatVersionPadded(v.productVersion).c_str(), fileOf(v).c_str());
  std::printf("  knobs:");
  // All knobs go on one line as name=value pairs, e.g. " knobs: a=1 b=0".
  for (const auto& [name, value] : devices::KnobValues(d.knobs)) std::printf(" %s=%s", name.c_str(), value.c_str());
  std::printf("\n");
  return 0;
}

}  // namespace kl570
