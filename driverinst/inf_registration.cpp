// RegisterInf, UpdateInf and CopyKvumsInfVIDPIDs: the player's INF files
// into the system's INF store, and the player's id into another INF.
#include "driverinst/pellion_internal.h"
#include "driverinst/player_identity.h"
#include "driverinst/text_helpers.h"
#include "platform/win/crt.h"
#include "platform/win/setupapi.h"

namespace pellion {
namespace {

// The directory ends with its backslash: the two are joined as they are.
int copyIntoStore(const char* directory, const char* fileName, win::DWORD copyStyle) {
  char path[win::MAX_PATH];
  if (!directory || !fileName || !FormatInto(path, "%s%s", directory, fileName)) return -1;
  return win::SetupCopyOEMInfA(path, directory, win::SPOST_PATH, copyStyle, nullptr, 0, nullptr, nullptr) ? 0 : -1;
}

}  // namespace

int RegisterInf(const char* directory, const char* fileName) {
  return copyIntoStore(directory, fileName, win::SP_COPY_NOOVERWRITE);
}

int UpdateInf(const char* directory, const char* fileName) {
  return copyIntoStore(directory, fileName, win::SP_COPY_REPLACEONLY | win::SP_COPY_NEWER_OR_SAME);
}

int CopyKvumsInfVIDPIDs(const char* infPath, const char* outputPath) {
  win::HINF inf =
      infPath ? win::SetupOpenInfFileA(infPath, nullptr, win::INF_STYLE_WIN4, nullptr) : win::INVALID_HANDLE_VALUE;
  win::crt::FILE* out = outputPath ? win::crt::fopen(outputPath, "a") : nullptr;
  if (!out) {
    if (inf != win::INVALID_HANDLE_VALUE) win::SetupCloseInfFile(inf);
    return 0;
  }
  win::INFCONTEXT line;
  if (inf != win::INVALID_HANDLE_VALUE && win::SetupFindFirstLineA(inf, kModelsSection, nullptr, &line)) {
    win::crt::fputs("\n", out);
    do {
      // A line too long for the buffer is left out rather than written cut.
      char text[win::MAX_PATH];
      if (!win::SetupGetLineTextA(&line, nullptr, nullptr, nullptr, text, sizeof text, nullptr)) continue;
      win::crt::fputs(kGenericDeviceLine, out);
      win::crt::fputs(text, out);
      win::crt::fputs("\n", out);
    } while (win::SetupFindNextLine(&line, &line));
  }
  win::crt::fputs(kGenericInstallLine, out);
  win::crt::fputs(kPlayerUsbId, out);
  win::crt::fputs("\n\n", out);
  if (inf != win::INVALID_HANDLE_VALUE) win::SetupCloseInfFile(inf);
  win::crt::fclose(out);
  return 1;
}

}  // namespace pellion
