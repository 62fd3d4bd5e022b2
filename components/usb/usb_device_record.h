// The device record of the player-enumeration library usb.dll: one per USB
// disk attached now, 376 bytes, little-endian, texts NUL-terminated in the
// machine's ANSI code page. The music manager and the disk checker load the
// library by name and call its two entry points; nothing else is exported.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

#pragma pack(push, 1)
struct UsbDeviceRecord {
  char description[50];
  // Drive letter = 'A' + driveNumber; 0: the disk has no drive letter.
  std::uint16_t driveNumber;
  std::uint16_t vendorId;
  std::uint16_t productId;
  char manufacturerText[64];
  char nameText[64];
  char vendorText[64];
  char productText[64];
  char revisionText[64];
};
#pragma pack(pop)

// Stores the number of records in *count and returns the array of them, or
// null (count 0) when no USB disk is attached or enumeration failed.
typedef UsbDeviceRecord* (*XLoadUsbInfoProc)(std::uint32_t* count);
// Releases an array XLoadUsbInfo returned (null is ignored).
typedef void (*XFreeUsbInfoProc)(UsbDeviceRecord* records);

}  // extern "C"

static_assert(sizeof(UsbDeviceRecord) == 376);
static_assert(offsetof(UsbDeviceRecord, description) == 0);
static_assert(offsetof(UsbDeviceRecord, driveNumber) == 50);
static_assert(offsetof(UsbDeviceRecord, vendorId) == 52);
static_assert(offsetof(UsbDeviceRecord, productId) == 54);
static_assert(offsetof(UsbDeviceRecord, manufacturerText) == 56);
static_assert(offsetof(UsbDeviceRecord, nameText) == 120);
static_assert(offsetof(UsbDeviceRecord, vendorText) == 184);
static_assert(offsetof(UsbDeviceRecord, productText) == 248);
static_assert(offsetof(UsbDeviceRecord, revisionText) == 312);

// The library's file name, as the programs load it.
inline constexpr char kUsbLibraryName[] = "usb.dll";
