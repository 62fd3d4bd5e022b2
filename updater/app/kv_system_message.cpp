/*
 * Turns a Windows system error code into the system's English text by a linear search of a fixed
 * table; a code outside the table gets a generic text that names the code. The result is a new
 * wide string built from the table's literals, so callers own it and may change it.
 */
#include "updater/app/kv_system_message.h"

#include "platform/win/ioctl.h"

namespace pendrel {
namespace {

// One table entry: a system error code and the text returned for it. The text points at a string
// literal, so it lives for the whole program.
struct Message {
  std::uint32_t code;
  const wchar_t* text;
};

// The system's texts (in English) for the errors the device layer and the
// log meet.
const Message kMessages[] = {
    {win::ERROR_SUCCESS, L"The operation completed successfully."},
    {win::ERROR_INVALID_FUNCTION, L"Incorrect function."},
    {win::ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
    {win::ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
    {win::ERROR_ACCESS_DENIED, L"Access is denied."},
    {win::ERROR_INVALID_HANDLE, L"The handle is invalid."},
    {win::ERROR_NOT_ENOUGH_MEMORY, L"Not enough storage is available to process this command."},
    {win::ERROR_INVALID_DRIVE, L"The system cannot find the drive specified."},
    {win::ERROR_WRITE_PROTECT, L"The media is write protected."},
    {win::ERROR_NOT_READY, L"The device is not ready."},
    {win::ERROR_CRC, L"Data error (cyclic redundancy check)."},
    {win::ERROR_SECTOR_NOT_FOUND, L"The drive cannot find the sector requested."},
    {win::ERROR_WRITE_FAULT, L"The system cannot write to the specified device."},
    {win::ERROR_READ_FAULT, L"The system cannot read from the specified device."},
    {win::ERROR_GEN_FAILURE, L"A device attached to the system is not functioning."},
    {win::ERROR_SHARING_VIOLATION,
     L"The process cannot access the file because it is being used by another process."},
    {win::ERROR_DISK_FULL, L"There is not enough space on the disk."},
    {win::ERROR_NOT_SUPPORTED, L"The request is not supported."},
    {win::ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
    {win::ERROR_SEM_TIMEOUT, L"The semaphore timeout period has expired."},
    {win::ERROR_BUSY, L"The requested resource is in use."},
    {win::ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
    {win::ERROR_OPERATION_ABORTED, L"The I/O operation has been aborted because of either a thread exit or an application request."},
    {win::ERROR_IO_DEVICE, L"The request could not be performed because of an I/O device error."},
    {win::ERROR_UNRECOGNIZED_VOLUME,
     L"The volume does not contain a recognized file system. Please make sure that all required file system "
     L"drivers are loaded and that the volume is not corrupted."},
    {win::ERROR_DEVICE_NOT_CONNECTED, L"The device is not connected."},
};

}  // namespace

// The table is scanned in order and the first equal code returns; a code listed twice would always
// give its first text.
std::wstring SystemMessageText(std::uint32_t systemError, win::LANGID) {
  for (const Message& m : kMessages)
    if (m.code == systemError) return m.text;
  // An unlisted code such as 1234 gives L"Unknown error 1234." with the code in decimal.
  return L"Unknown error " + std::to_wstring(systemError) + L".";
}

}  // namespace pendrel
