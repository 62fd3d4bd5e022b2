// kl570 usb list [--json]: what XLoadUsbInfo of usb.dll returns now.
// kl570 usb add-disk [--size 256M] [--letter E | --no-letter] [USB options]:
// a plain USB disk (not a player) in the simulated machine.
#include <cstdio>
#include <cstdlib>

#include "music/core/player_detection.h"
#include "platform/devices/usb_disks.h"
#include "platform/win/machine.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/size_text.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/usb_options.h"
#include "tools/kl570/usb_records.h"

namespace kl570 {
namespace {

// Loads usb.dll under the music manager's identity and prints its records in order, each numbered
// by its index, either as one JSON array or as one line per record.
int list(const CommandLine& call) {
  win::SetProgramIdentity("Virelo");
  virelo::UsbLibrary usb;
  if (!usb.loaded()) return Fail("usb.dll cannot be loaded from the music manager's folder");
  std::vector<UsbDeviceRecord> records = usb.records();
  if (call.flag("json")) {
    JsonWriter j;
    j.beginArray();
    for (std::size_t i = 0; i < records.size(); ++i) UsbRecordJson(j, records[i], static_cast<int>(i));
    j.endArray();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  // Only the text form says the list is empty; the JSON form prints an empty array.
  if (records.empty()) std::printf("no USB disks\n");
  for (std::size_t i = 0; i < records.size(); ++i)
    std::printf("%s\n", UsbRecordLine(records[i], static_cast<int>(i)).c_str());
  return 0;
}

int addDisk(const CommandLine& call) {
  SelectMachineOf(call);
  devices::UsbDiskOptions options;
  if (auto size = call.value("size")) {
    auto bytes = ParseByteSize(*size);
    if (!bytes) return Usage("--size takes a size such as 256M or 20G");
    options.capacity = *bytes;
  }
  options.noLetter = call.flag("no-letter");
  if (auto letter = call.value("letter")) {
    std::string l = *letter;
    // Accepts both "E" and "E:".
    if (l.size() == 2 && l[1] == ':') l.pop_back();
    if (l.size() != 1 || options.noLetter) return Usage("--letter takes one drive letter (and not with --no-letter)");
    options.letter = l[0];
  }
  // Seeded with the disk's own SCSI texts so flags that are not given keep them.
  ScsiTexts scsi{options.vendor, options.product, options.revision};
  int rc = 0;
  // On a bad option ReadUsbOptions has already printed the usage and put its exit code in rc.
  if (!ReadUsbOptions(call, options.usb, scsi, &rc)) return rc;
  options.vendor = scsi.vendor;
  options.product = scsi.product;
  options.revision = scsi.revision;
  std::string error;
  auto folder = devices::AddUsbDisk(options, &error);
  if (!folder) return Fail(error);
  std::printf("%s: %llu bytes, %s\n", folder->c_str(), static_cast<unsigned long long>(options.capacity),
              options.noLetter ? "no drive letter" : "removable drive");
  return 0;
}

}  // namespace

int RunUsb(const CommandLine& call) {
  const auto& w = call.words();
  // list selects the machine here; add-disk selects it itself.
  if (w.size() == 2 && w[1] == "list") {
    SelectMachineOf(call);
    return list(call);
  }
  if (w.size() == 2 && w[1] == "add-disk") return addDisk(call);
  return Usage("usb takes list or add-disk");
}

}  // namespace kl570
