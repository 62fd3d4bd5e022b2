// The setup library: the system's INF store, reading INF files, and device
// information sets over the machine's device tree (the Enum tree of the
// registry), with removal through the class installer.
#pragma once

#include <cstdint>

#include "platform/win/guid.h"
#include "platform/win/types.h"

namespace win {

using HINF = void*;
using HDEVINFO = void*;

// Where a line of an open INF stands.
struct INFCONTEXT {
  HINF Inf;
  HINF CurrentInf;
  UINT Section;
  UINT Line;
};

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  std::uintptr_t Reserved;
};

// Copy styles of SetupCopyOEMInfA.
constexpr DWORD SP_COPY_REPLACEONLY = 0x2;
constexpr DWORD SP_COPY_NEWER_OR_SAME = 0x4;
constexpr DWORD SP_COPY_NOOVERWRITE = 0x8;
// Source media types.
constexpr DWORD SPOST_NONE = 0;
constexpr DWORD SPOST_PATH = 1;

constexpr DWORD INF_STYLE_WIN4 = 0x2;

constexpr DWORD DIGCF_ALLCLASSES = 0x4;

constexpr DWORD SPDRP_HARDWAREID = 0x1;
constexpr DWORD SPDRP_CLASSGUID = 0x8;
constexpr DWORD SPDRP_DRIVER = 0x9;
constexpr DWORD SPDRP_LOCATION_INFORMATION = 0xD;

constexpr DWORD DIF_REMOVE = 0x5;

constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
// The setup library's own codes.
constexpr DWORD ERROR_EXPECTED_SECTION_NAME = 0xE0000000u;
constexpr DWORD ERROR_BAD_SECTION_NAME_LINE = 0xE0000001u;
constexpr DWORD ERROR_SECTION_NAME_TOO_LONG = 0xE0000002u;
constexpr DWORD ERROR_WRONG_INF_STYLE = 0xE0000100u;
constexpr DWORD ERROR_SECTION_NOT_FOUND = 0xE0000101u;
constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102u;
constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020Bu;

// Copies an INF into the system's INF store as an OEM INF. The store knows
// an INF by its original file name: SP_COPY_NOOVERWRITE refuses one already
// there (ERROR_FILE_EXISTS), SP_COPY_REPLACEONLY one that is not
// (ERROR_FILE_NOT_FOUND), SP_COPY_NEWER_OR_SAME one whose DriverVer is older
// than the stored copy's (ERROR_FILE_EXISTS). A source that is not a
// Windows 4 style INF fails with its parse error. A destination buffer too
// small for the stored name fails with ERROR_INSUFFICIENT_BUFFER after the
// copy was made.
BOOL SetupCopyOEMInfA(LPCSTR SourceInfFileName, LPCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                      DWORD CopyStyle, LPSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                      LPDWORD RequiredSize, LPSTR* DestinationInfFileNameComponent);

// INVALID_HANDLE_VALUE on failure (the last error and, for a syntax error,
// the line in *ErrorLine).
HINF SetupOpenInfFileA(LPCSTR FileName, LPCSTR InfClass, DWORD InfStyle, UINT* ErrorLine);
void SetupCloseInfFile(HINF InfHandle);
// Section names and keys compare without regard to case; a null key finds
// the section's first line.
BOOL SetupFindFirstLineA(HINF InfHandle, LPCSTR Section, LPCSTR Key, INFCONTEXT* Context);
BOOL SetupFindNextLine(const INFCONTEXT* ContextIn, INFCONTEXT* ContextOut);
// The line's fields after its key, strings replaced and quotes taken away,
// joined by commas. With a context, InfHandle, Section and Key are not used.
BOOL SetupGetLineTextA(const INFCONTEXT* Context, HINF InfHandle, LPCSTR Section, LPCSTR Key, LPSTR ReturnBuffer,
                       DWORD ReturnBufferSize, LPDWORD RequiredSize);

// A snapshot of the devices of one class (or all classes with
// DIGCF_ALLCLASSES) and, when Enumerator is given, of that enumerator only;
// an enumerator the machine does not know fails with ERROR_INVALID_DATA.
HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, LPCSTR Enumerator, HWND hwndParent, DWORD Flags);
// ERROR_NO_MORE_ITEMS past the last device.
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, SP_DEVINFO_DATA* DeviceInfoData);
// ERROR_INVALID_DATA when the device lacks the property.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData, DWORD Property,
                                       LPDWORD PropertyRegDataType, BYTE* PropertyBuffer, DWORD PropertyBufferSize,
                                       LPDWORD RequiredSize);
// DIF_REMOVE takes the device out of the tree with its driver key.
BOOL SetupDiCallClassInstaller(DWORD InstallFunction, HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData);
// Leaves the last error as it was: a caller that walked the set to its end
// still finds ERROR_NO_MORE_ITEMS there.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

}  // namespace win
