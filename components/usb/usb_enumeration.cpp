/*
 * Chooses where the USB disks come from by the kind of the current machine. A simulated machine
 * supplies its device list, copied field by field into UsbDiskFacts. Any other machine is read
 * from the host's sysfs and mount table, together with its drive map. Each set of facts then
 * becomes a fixed-size record.
 */
#include "components/usb/usb_enumeration.h"

#include "components/usb/host_usb_disks.h"
#include "platform/devices/usb_disks.h"
#include "platform/sim/simulated_machine.h"

namespace usb {
namespace {

std::vector<UsbDiskFacts> simulatedDisks() {
  std::vector<UsbDiskFacts> out;
  for (const devices::UsbDisk& d : devices::MachineUsbDisks()) {
    UsbDiskFacts f;
    f.letter = d.letter;
    f.vendorId = d.usb.vendorId;
    f.productId = d.usb.productId;
    f.description = d.usb.description;
    f.manufacturer = d.usb.manufacturer;
    f.name = d.usb.name;
    f.scsiVendor = d.scsiVendor;
    f.scsiProduct = d.scsiProduct;
    f.scsiRevision = d.scsiRevision;
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

std::vector<UsbDeviceRecord> EnumerateUsbDisks() {
  const win::Machine& machine = win::CurrentMachine();
  bool simulated = dynamic_cast<const sim::SimulatedMachine*>(&machine) != nullptr;
  // Default HostUsbSources means /sys and /proc/self/mountinfo.
  std::vector<UsbDiskFacts> disks = simulated ? simulatedDisks() : HostUsbDisks(HostUsbSources{}, machine.drives());
  std::vector<UsbDeviceRecord> out;
  for (const UsbDiskFacts& f : disks) out.push_back(MakeUsbDeviceRecord(f));
  return out;
}

}  // namespace usb
