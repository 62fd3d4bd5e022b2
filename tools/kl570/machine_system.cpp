// kl570 machine devices [--json]
// kl570 machine services [--json]
// kl570 machine add-legacy-player INDEX
#include "tools/kl570/machine_system.h"

#include <cstdio>
#include <cstdlib>

#include "driverinst/legacy_player_table.h"
#include "driverinst/sim/legacy_player_install.h"
#include "platform/devices/setup/device_tree.h"
#include "platform/devices/setup/registry_tree.h"
#include "platform/devices/setup/service_database.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/services.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"

namespace kl570 {
namespace {

// The pointer from d.value goes straight to KeyText, whereas idsOf tests it first. The text is
// then made printable with ForTerminal.
std::string textOf(const devices::DeviceSnapshot& d, const char* name) {
  return ForTerminal(devices::KeyText(d.value(name)));
}

// An absent value gives an empty list, and each id of the list value is made printable with
// ForTerminal.
std::vector<std::string> idsOf(const devices::DeviceSnapshot& d, const char* name) {
  std::vector<std::string> ids;
  if (const win::RegistryValue* v = d.value(name))
    for (const std::string& id : devices::IdList(*v)) ids.push_back(ForTerminal(id));
  return ids;
}

// Joins the items with ", " between them, so an empty list gives "" and one item gives just that
// item.
std::string joined(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& s : list) text += (text.empty() ? "" : ", ") + s;
  return text;
}

// Only an exact match with one of the four service types gets a name, so combined or other type
// values give "other".
const char* typeName(win::DWORD type) {
  switch (type) {
    case win::SERVICE_KERNEL_DRIVER:
      return "kernel driver";
    case win::SERVICE_FILE_SYSTEM_DRIVER:
      return "file system driver";
    case win::SERVICE_WIN32_OWN_PROCESS:
      return "own process";
    case win::SERVICE_WIN32_SHARE_PROCESS:
      return "shared process";
  }
  return "other";
}

// Start values 0 to 4 index the table in the order boot, system, auto, demand, disabled. Values of
// 5 or more give "other".
const char* startName(win::DWORD start) {
  static const char* names[] = {"boot", "system", "auto", "demand", "disabled"};
  return start < 5 ? names[start] : "other";
}

}  // namespace

int ShowDevices(const CommandLine& call) {
  SelectMachineOf(call);
  auto devices = devices::SnapshotDevices("");
  // Each pair is a JSON key and the registry value it comes from. The same table drives both the
  // JSON objects and the extra text lines.
  const char* fields[][2] = {{"class", "Class"},
                             {"classGuid", "ClassGUID"},
                             {"driver", "Driver"},
                             {"service", "Service"},
                             {"description", "DeviceDesc"},
                             {"manufacturer", "Mfg"},
                             {"location", "LocationInformation"}};
  if (call.flag("json")) {
    JsonWriter j;
    j.beginArray();
    for (const devices::DeviceSnapshot& d : *devices) {
      j.beginObject().key("instanceId").value(ForTerminal(d.instanceId));
      // Each of the two id lists becomes an array under its own JSON key. kind is compared as a
      // std::string because it is a character pointer.
      for (const char* kind : {"HardwareID", "CompatibleIDs"}) {
        j.key(kind == std::string("HardwareID") ? "hardwareIds" : "compatibleIds").beginArray();
        for (const std::string& id : idsOf(d, kind)) j.value(id);
        j.endArray();
      }
      for (const auto& field : fields) j.key(field[0]).value(textOf(d, field[1]));
      j.endObject();
    }
    j.endArray();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  std::printf("device tree under HKLM\\%s (%zu devices)\n", devices::EnumRootPath().c_str(), devices->size());
  for (const devices::DeviceSnapshot& d : *devices) {
    std::printf("%s\n", ForTerminal(d.instanceId).c_str());
    // The text form lists only the hardware ids, not the compatible ids.
    std::printf("    ids          %s\n", joined(idsOf(d, "HardwareID")).c_str());
    std::printf("    class        %s %s\n", textOf(d, "Class").c_str(), textOf(d, "ClassGUID").c_str());
    for (const auto& field : fields) {
      std::string value = textOf(d, field[1]);
      // class and classGuid are skipped because the line above already shows them, and empty
      // values are not printed. Field names are compared as std::string because field[0] is a
      // character pointer.
      if (field[0] != std::string("class") && field[0] != std::string("classGuid") && !value.empty())
        std::printf("    %-12s %s\n", field[0], value.c_str());
    }
  }
  return 0;
}

int ShowServices(const CommandLine& call) {
  SelectMachineOf(call);
  // Services are listed only on the NT family. On 9x the list stays empty, so --json prints an
  // empty array and the text form prints the explanation below.
  bool nt = devices::NtFamily();
  std::vector<devices::ServiceRecord> services = nt ? devices::ListServices() : std::vector<devices::ServiceRecord>{};
  if (call.flag("json")) {
    JsonWriter j;
    j.beginArray();
    for (const devices::ServiceRecord& s : services) {
      j.beginObject()
          .key("name")
          .value(ForTerminal(s.name))
          .key("displayName")
          .value(ForTerminal(s.displayName))
          .key("type")
          .value(typeName(s.type))
          .key("start")
          .value(startName(s.start))
          .key("running")
          .value(devices::ServiceRunning(s.name))
          .key("group")
          .value(ForTerminal(s.group))
          .key("imagePath");
      // A missing ImagePath is written as JSON null rather than an empty string.
      if (s.imagePath)
        j.value(ForTerminal(*s.imagePath));
      else
        j.null();
      j.key("markedForDeletion").value(s.markedForDeletion).endObject();
    }
    j.endArray();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  if (!nt) {
    std::printf(
        "Windows 9x has no service control manager: its drivers belong to the device classes "
        "(kl570 machine devices)\n");
    return 0;
  }
  for (const devices::ServiceRecord& s : services) {
    std::printf("%-16s %-8s %-7s %-18s %s\n", ForTerminal(s.name).c_str(),
                devices::ServiceRunning(s.name) ? "running" : "stopped", startName(s.start), typeName(s.type),
                ForTerminal(s.displayName).c_str());
    if (!s.group.empty()) std::printf("    group    %s\n", ForTerminal(s.group).c_str());
    // ServiceImageFile still gives a file when ImagePath is missing, and the note marks that case.
    std::printf("    loads    %s%s\n", ForTerminal(devices::ServiceImageFile(s)).c_str(),
                s.imagePath ? "" : " (no ImagePath: the default place)");
    if (s.markedForDeletion) std::printf("    marked for deletion\n");
  }
  return 0;
}

int AddLegacyPlayer(const CommandLine& call) {
  // The words are "machine", "add-legacy-player" and the index.
  if (call.words().size() != 3) return Usage("machine add-legacy-player takes the index of an older player (0 to 37)");
  char* end = nullptr;
  unsigned long index = std::strtoul(call.words()[2].c_str(), &end, 10);
  // The whole word must be decimal digits, an empty word is refused, and the index must be below
  // kLegacyPlayerCount before it is used to index kLegacyPlayers.
  if (call.words()[2].empty() || *end || index >= pellion::kLegacyPlayerCount)
    return Usage("machine add-legacy-player takes the index of an older player (0 to 37)");
  // The machine is selected only after the index is valid, just before the install acts on it.
  SelectMachineOf(call);
  std::string error;
  if (!pellion::InstallLegacyPlayer(index, &error)) return Fail(error);
  const pellion::LegacyPlayerRecord& r = pellion::kLegacyPlayers[index];
  // Records below kFirstRecordWithoutUninstallKey are reported with their display name. Later
  // records are reported by vendor and model alone.
  if (index < pellion::kFirstRecordWithoutUninstallKey)
    std::printf("older player %lu installed: %s (%s %s)\n", index,
                ForTerminal(pellion::LegacyPlayerNamesOf(index).displayName).c_str(), r.vendor, r.model);
  else
    std::printf("older player %lu installed without an uninstall entry (%s %s)\n", index, r.vendor, r.model);
  return 0;
}

}  // namespace kl570
