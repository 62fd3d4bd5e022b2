// kl570 vcd add | show | eject | load | set | make-disc: the virtual CD
// drive of a simulated machine.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/cdrom/disc_description.h"
#include "platform/devices/cdrom/virtual_cd_drive.h"
#include "platform/win/window_directory.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"

namespace kl570 {
namespace {

// --drive N selects the folder whose last path part is cdromN, cdrom0 by default; on a miss it
// prints the failure itself and returns nothing, and each caller then exits with 1.
std::optional<std::string> chosenDrive(const CommandLine& call) {
  std::string wanted = "cdrom" + call.value("drive").value_or("0");
  for (const std::string& folder : devices::MachineCdDriveFolders())
    if (std::filesystem::path(folder).filename() == wanted) return folder;
  Fail("the machine has no " + wanted + " (kl570 vcd add puts one in)");
  return std::nullopt;
}

int add(const CommandLine& call) {
  // The words must be exactly "vcd add FILE".
  if (call.words().size() != 3) return Usage("vcd add takes the disc file (kl570 vcd make-disc writes one)");
  SelectMachineOf(call);
  std::string letter = call.value("letter").value_or("");
  if (letter.size() > 1) return Usage("--letter takes one letter");
  std::string error;
  // A missing --letter is passed as 0.
  auto folder = devices::AddVirtualCdDrive(call.words()[2], letter.empty() ? 0 : letter[0], &error);
  if (!folder) return Fail(error);
  auto drive = devices::VirtualCdDrive::At(*folder);
  std::printf("CD drive %s on %c: with %s\n", std::filesystem::path(*folder).filename().c_str(),
              drive->description().letter, call.words()[2].c_str());
  return 0;
}

// Handles both eject and load; only an eject asks the running programs first.
int tray(const CommandLine& call, bool eject) {
  SelectMachineOf(call);
  auto folder = chosenDrive(call);
  if (!folder) return 1;
  auto drive = devices::VirtualCdDrive::At(*folder);
  // An eject asked for, as the desktop's Eject does: the running programs
  // are told first, so that they let go of the disc before it goes.
  win::DWORD recipients = win::BSM_APPLICATIONS;
  // With BSF_QUERY the broadcast returns 0 when any recipient refuses the removal query, and the
  // tray then stays as it was.
  if (eject && win::BroadcastSystemMessageA(win::BSF_QUERY | win::BSF_FORCEIFHUNG, &recipients, win::WM_DEVICECHANGE,
                                            win::DBT_DEVICEQUERYREMOVE, 0) == 0)
    return Fail("a running program keeps " + *folder + " in use; its tray stays closed");
  if (!(eject ? drive->eject() : drive->load())) return Fail("cannot change " + *folder + "/device.ini");
  std::printf("tray %s\n", eject ? "open" : "closed");
  return 0;
}

int set(const CommandLine& call) {
  if (call.words().size() != 4) return Usage("vcd set takes a knob and its value");
  SelectMachineOf(call);
  auto folder = chosenDrive(call);
  if (!folder) return 1;
  std::string error;
  bool known = true;
  // update hands the description to the callback; known records whether the knob name and value
  // were accepted, and ok whether device.ini could be written.
  bool ok = devices::VirtualCdDrive::At(*folder)->update([&](devices::CdDriveDescription& d) {
    known = devices::SetCdKnob(d.knobs, call.words()[2], call.words()[3], &error);
  });
  // A rejected knob is a usage error and is checked before the write result.
  if (!known) return Usage(error);
  if (!ok) return Fail("cannot change " + *folder + "/device.ini");
  std::printf("%s=%s\n", call.words()[2].c_str(), call.words()[3].c_str());
  return 0;
}

int show(const CommandLine& call) {
  SelectMachineOf(call);
  auto folder = chosenDrive(call);
  if (!folder) return 1;
  auto drive = devices::VirtualCdDrive::At(*folder);
  devices::CdDriveDescription d = drive->description();
  // With no disc the JSON has an empty track list and a lead-out of 0, and the text form prints no
  // track lines.
  auto disc = drive->disc();
  if (call.flag("json")) {
    JsonWriter j;
    j.beginObject().key("letter").value(std::string(1, d.letter)).key("disc").value(d.disc);
    j.key("tray").value(d.trayOpen ? "open" : "closed").key("locked").value(d.locked).key("knobs").beginObject();
    for (const auto& [name, value] : devices::CdKnobValues(d.knobs)) j.key(name).value(value);
    j.endObject().key("tracks").beginArray();
    if (disc)
      for (const devices::DiscTrack& t : disc->tracks)
        j.beginObject().key("number").value(unsigned(t.number)).key("control").value(unsigned(t.control))
            .key("start").value(t.start).key("audio").value(t.audioFile).endObject();
    j.endArray().key("leadOut").value(disc ? disc->leadOut : 0u).endObject();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  std::printf("drive %c:  tray %s%s\ndisc      %s\n", d.letter, d.trayOpen ? "open" : "closed", d.locked ? ", locked" : "",
              d.disc.empty() ? "(none)" : d.disc.c_str());
  for (const auto& [name, value] : devices::CdKnobValues(d.knobs)) std::printf("knob      %s=%s\n", name.c_str(), value.c_str());
  if (disc) {
    for (const devices::DiscTrack& t : disc->tracks)
      std::printf("track %2u  %s  LBA %u\n", t.number, t.data() ? "data " : "audio", t.start);
    std::printf("lead-out  LBA %u\n", disc->leadOut);
  }
  return 0;
}

int makeDisc(const CommandLine& call) {
  if (call.words().size() != 3) return Usage("vcd make-disc takes a folder");
  // strtol reads the leading number only: "3x" counts as 3, and text with no digits gives 0, which
  // the range check rejects.
  long tracks = std::strtol(call.value("tracks").value_or("3").c_str(), nullptr, 10);
  if (tracks < 1 || tracks > 99) return Usage("--tracks takes 1 to 99");
  // Every track lasts 5 seconds unless --seconds says otherwise.
  std::vector<double> seconds(static_cast<std::size_t>(tracks), 5.0);
  if (auto list = call.value("seconds")) {
    std::stringstream ss(*list);
    std::string item;
    std::vector<double> given;
    // With --tracks 3, "4,6,8" gives one length per track, and "7" gives 7 to all three.
    while (std::getline(ss, item, ',')) {
      char* end = nullptr;
      double s = std::strtod(item.c_str(), &end);
      // An empty item such as the middle one in "4,,6", or an item with trailing text, is refused.
      if (item.empty() || *end) return Usage("--seconds takes numbers separated by commas");
      given.push_back(s);
    }
    // Two lengths for three tracks is refused; only one length, or exactly one per track, is
    // taken.
    if (given.size() != seconds.size() && given.size() != 1) return Usage("--seconds names one length, or one per track");
    for (std::size_t i = 0; i < seconds.size(); ++i) seconds[i] = given.size() == 1 ? given[0] : given[i];
  }
  std::string error;
  auto file = devices::MakeDisc(call.words()[2], seconds, call.flag("data-track"), &error);
  if (!file) return Fail(error);
  std::printf("%s\n", file->c_str());
  return 0;
}

}  // namespace

int RunVcd(const CommandLine& call) {
  // Without a subcommand the empty text matches none of the names and ends in the usage message.
  const std::string what = call.words().size() > 1 ? call.words()[1] : "";
  if (what == "add") return add(call);
  if (what == "show") return show(call);
  if (what == "eject" || what == "load") return tray(call, what == "eject");
  if (what == "set") return set(call);
  if (what == "make-disc") return makeDisc(call);
  return Usage("vcd takes add, show, eject, load, set or make-disc");
}

}  // namespace kl570
