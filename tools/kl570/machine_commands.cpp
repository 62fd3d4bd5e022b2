// kl570 machine init DIR [--os 95|98|me|nt4|2000|xp] [--lang HEX] [--codepage N]
//                       [--aspi driver|system]
// kl570 machine show [--json]
// (devices, services and add-legacy-player: machine_system.cpp)
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "aspi/win9x_aspi.h"
#include "platform/devices/setup/base_system.h"
#include "platform/sim/machine_builder.h"
#include "platform/sim/machine_ini.h"
#include "platform/win/locales.h"
#include "platform/win/machine.h"
#include "platform/win/registry.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/kit_install.h"
#include "tools/kl570/machine_system.h"

namespace kl570 {
namespace {

// Succeeds only when strtoul consumes the whole text, leaving end on the terminating zero. An
// empty text is refused first, because strtoul would return 0 with end already on the zero. For
// example, "409" in base 16 gives 0x409, and "40g" fails.
bool parseNumber(const std::string& text, int base, unsigned long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoul(text.c_str(), &end, base);
  return *end == 0;
}

// On a 9x machine the ASPI layer drives the player through its own driver
// unless its settings say to use the system's ASPI manager.
bool chooseSystemAspi(std::string* error) {
  // RegCreateKeyExA opens the 9x settings key under HKEY_CURRENT_USER if it exists and creates it
  // otherwise. It asks for write access only. init calls this after SelectMachine, so the key
  // belongs to the new machine.
  win::HKEY key = nullptr;
  if (win::RegCreateKeyExA(win::HKEY_CURRENT_USER, aspi::kSettings9xKey, 0, nullptr, 0, win::KEY_WRITE, nullptr, &key, nullptr) !=
      win::ERROR_SUCCESS) {
    *error = "cannot write the ASPI settings to the registry";
    return false;
  }
  win::DWORD yes = 1;
  // Writes UseSystemASPI as a REG_DWORD of 1. The key is closed whether or not the write worked,
  // and a failed open or a failed write leave the same message.
  win::LONG r = win::RegSetValueExA(key, "UseSystemASPI", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&yes),
                                    sizeof yes);
  win::RegCloseKey(key);
  if (r != win::ERROR_SUCCESS) *error = "cannot write the ASPI settings to the registry";
  return r == win::ERROR_SUCCESS;
}

// The words are "machine", "init" and the folder, so there must be exactly three. Every option is
// checked before anything is created, so a bad option leaves no folder behind. The machine is
// created first, then selected, then the base system, the kit files and the CD ASPI layer are
// installed, and only after that is the optional ASPI setting written.
int init(const CommandLine& call) {
  if (call.words().size() != 3) return Usage("machine init takes one folder");
  // The folder is made absolute against the current directory. That absolute form is what gets
  // created, selected and printed.
  std::string folder = std::filesystem::absolute(call.words()[2]).string();
  // Without --os the settings for "xp" are used; an empty result means the name is not known.
  auto settings = sim::SettingsForOs(call.value("os").value_or("xp"));
  if (!settings) return Usage("unknown --os " + *call.value("os") + " (95, 98, me, nt4, 2000 or xp)");
  unsigned long lang = 0x0409;
  if (auto text = call.value("lang")) {
    // Both "0x409" and "409" reach parseNumber as "409", while a bare "0x" becomes empty and is
    // refused. Values above 0xFFFF are refused because the result is stored as a LANGID.
    std::string digits = text->rfind("0x", 0) == 0 ? text->substr(2) : *text;
    if (!parseNumber(digits, 16, lang) || lang > 0xFFFF) return Usage("--lang takes a hexadecimal language id");
  }
  // The system language and the user language always get the same id here.
  settings->systemLangId = settings->userLangId = static_cast<win::LANGID>(lang);
  // The language's own code page unless told otherwise.
  unsigned long codePage = win::AnsiCodePageOf(static_cast<win::LANGID>(lang));
  if (auto text = call.value("codepage"))
    if (!parseNumber(*text, 10, codePage) || !win::IsKnownAnsiCodePage(static_cast<win::UINT>(codePage)))
      return Usage("--codepage takes 874, 932, 936, 949, 950 or 1250 to 1258");
  settings->codePage = static_cast<win::UINT>(codePage);
  std::string aspi = call.value("aspi").value_or("driver");
  // Checked before the machine exists; it is acted on only after the install steps.
  if (aspi != "driver" && aspi != "system") return Usage("--aspi takes driver or system");

  sim::MachineSpec spec;
  spec.settings = *settings;
  AddKitPrograms(spec);
  std::string error;
  if (!sim::CreateSimulatedMachine(folder, spec, &error)) return Fail(error);
  // Selecting the new folder makes the install steps and registry writes that follow act on this
  // machine and not on the one named by the command line.
  win::SelectMachine(folder);
  // The || chain stops at the first step that fails, and that step's message in error is reported.
  if (!devices::InstallBaseSystem(&error) || !InstallVireloFiles(&error) || !InstallPendrelFiles(&error) ||
      !InstallCdAspi(&error))
    return Fail(error);
  if (aspi == "system" && !chooseSystemAspi(&error)) return Fail(error);
  // The Windows name printed is the option text (or "xp"), not a value read back from the
  // settings. The language is printed as four hex digits, so 0x409 shows as 0409.
  std::printf("machine %s: Windows %s, language %04lx, code page %lu, kit in %s\n", folder.c_str(),
              call.value("os").value_or("xp").c_str(), lang, codePage, kVireloFolder);
  return 0;
}

int show(const CommandLine& call) {
  SelectMachineOf(call);
  win::Machine& m = win::CurrentMachine();
  const win::MachineSettings& s = m.settings();
  std::vector<win::DriveMapping> drives = m.drives();
  if (call.flag("json")) {
    JsonWriter j;
    // The settings are written in a fixed order. The "drives" array opened at the end gets one
    // object per mapping in the loop below, and it is closed after the loop.
    j.beginObject()
        .key("simulated").value(m.simulated())
        .key("osMajor").value(static_cast<std::int64_t>(s.osMajor))
        .key("osMinor").value(static_cast<std::int64_t>(s.osMinor))
        .key("osBuild").value(static_cast<std::int64_t>(s.osBuild))
        .key("platformId").value(static_cast<std::int64_t>(s.platformId))
        .key("systemLanguage").value(static_cast<std::int64_t>(s.systemLangId))
        .key("userLanguage").value(static_cast<std::int64_t>(s.userLangId))
        .key("codePage").value(static_cast<std::int64_t>(s.codePage))
        .key("screenWidth").value(s.screenWidth)
        .key("screenHeight").value(s.screenHeight)
        .key("administrator").value(s.administrator)
        .key("timeScale").value(s.timeScale)
        .key("drives").beginArray();
    for (const win::DriveMapping& d : drives) {
      j.beginObject()
          .key("letter").value(std::string(1, d.letter))
          .key("folder").value(d.hostFolder)
          .key("type").value(sim::DriveTypeName(d.type));
      // "capacity" and "device" appear only when the mapping has them, and a device is written as
      // its /dev path.
      if (d.capacity) j.key("capacity").value(static_cast<std::uint64_t>(*d.capacity));
      if (!d.device.empty()) j.key("device").value("/dev/" + d.device);
      j.endObject();
    }
    j.endArray().endObject();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  std::printf("machine      %s\n", m.simulated() ? "simulated" : "host");
  std::printf("windows      %u.%u build %u, platform %u\n", s.osMajor, s.osMinor, s.osBuild, s.platformId);
  std::printf("languages    system %04x, user %04x\n", s.systemLangId, s.userLangId);
  std::printf("code page    %u\n", s.codePage);
  std::printf("screen       %dx%d\n", s.screenWidth, s.screenHeight);
  std::printf("administrator %s\n", s.administrator ? "yes" : "no");
  std::printf("time scale   %g\n", s.timeScale);
  for (const win::DriveMapping& d : drives) {
    // Prints the letter, the type name padded to nine columns, and the host folder, which may be
    // empty.
    std::printf("%c:  %-9s %s", d.letter, sim::DriveTypeName(d.type), d.hostFolder.c_str());
    // A device's letter: its node, and whether its file system shows now.
    if (!d.device.empty())
      std::printf("%s/dev/%s%s", d.hostFolder.empty() ? "" : "  ", d.device.c_str(),
                  d.hostFolder.empty() ? "  (not mounted)" : "");
    if (d.capacity) std::printf("  (%llu bytes)", static_cast<unsigned long long>(*d.capacity));
    std::printf("\n");
  }
  return 0;
}

}  // namespace

// init and add-legacy-player accept extra words here because they check their own word counts.
// show, devices and services must be exactly two words, and anything else gets the usage text.
int RunMachine(const CommandLine& call) {
  const auto& w = call.words();
  if (w.size() >= 2 && w[1] == "init") return init(call);
  if (w.size() == 2 && w[1] == "show") return show(call);
  if (w.size() == 2 && w[1] == "devices") return ShowDevices(call);
  if (w.size() == 2 && w[1] == "services") return ShowServices(call);
  if (w.size() >= 2 && w[1] == "add-legacy-player") return AddLegacyPlayer(call);
  return Usage("machine takes init DIR, show, devices, services or add-legacy-player INDEX");
}

}  // namespace kl570
