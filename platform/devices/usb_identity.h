// What a simulated USB disk tells the USB side of the machine: its vendor
// and product ids and the texts of its device descriptor, kept in the
// [Usb] section of the device's device.ini:
//
//   [Usb]  VendorId=0x4e58, ProductId=0x0570, Manufacturer=..., Name=...,
//          Description=...
//
// The SCSI vendor, product and revision texts stay in [Device] (Vendor,
// Product, Revision), where the player's INQUIRY answer reads them.
#pragma once

#include <cstdint>
#include <string>

namespace win {
class IniDocument;
}

namespace devices {

struct UsbIdentity {
  std::uint16_t vendorId = 0x4E58;
  std::uint16_t productId = 0x0570;
  std::string manufacturer = "ORNEX";
  std::string name = "KL570 Multimedia Player";
  std::string description = "USB Mass Storage Device";
};

// Fields missing from the section keep the values already in out; ids that
// are not numbers up to 0xFFFF are ignored.
void ReadUsbIdentity(const win::IniDocument& ini, UsbIdentity& out);
// The [Usb] section with its CR LF line ends, blank line before it.
std::string UsbIdentitySection(const UsbIdentity& usb);

}  // namespace devices
