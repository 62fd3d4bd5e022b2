/*
 * Answers FormatMessageA for system error codes only, from a fixed table of English texts that
 * each end in CRLF. The text is copied with its terminator, and the length without the terminator
 * is returned. Every failure returns 0 with a last error set.
 */
#include "platform/win/messages.h"

#include <cstring>

#include "platform/win/last_error.h"
#include "platform/win/services.h"

namespace win {
namespace {

struct Message {
  DWORD code;
  const char* text;
};

// Searched in order by code, and the first entry with the code wins.
const Message kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service.\r\n"},
    {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running.\r\n"},
    {ERROR_SERVICE_DISABLED,
     "The service cannot be started, either because it is disabled or because it has no enabled devices associated "
     "with it.\r\n"},
    {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service.\r\n"},
    {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started.\r\n"},
    {ERROR_SERVICE_MARKED_FOR_DELETE, "The specified service has been marked for deletion.\r\n"},
    {ERROR_SERVICE_EXISTS, "The specified service already exists.\r\n"},
    {ERROR_DUPLICATE_SERVICE_NAME,
     "The name is already in use as either a service name or a service display name.\r\n"},
};

}  // namespace

// Only FROM_SYSTEM together with IGNORE_INSERTS is accepted. The source, language and argument
// list are ignored.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize, va_list*) {
  if (dwFlags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const Message& m : kMessages) {
    if (m.code != dwMessageId) continue;
    std::size_t length = std::strlen(m.text);
    // nSize must also cover the terminator. "Access is denied.\r\n" is 19 characters, so nSize 19
    // fails with ERROR_INSUFFICIENT_BUFFER, while 20 copies the text and returns 19.
    if (nSize <= length) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(lpBuffer, m.text, length + 1);
    return static_cast<DWORD>(length);
  }
  // A code not in the table gets ERROR_MR_MID_NOT_FOUND.
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}

}  // namespace win
