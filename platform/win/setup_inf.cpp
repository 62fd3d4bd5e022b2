// Reading INF files through the setup library.
#include <cstring>
#include <memory>

#include "platform/devices/setup/inf_file.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/kernel_object.h"
#include "platform/win/last_error.h"
#include "platform/win/setupapi.h"

namespace win {
namespace {

// Handle object owning one parsed INF. An INFCONTEXT holds section and line indexes into it.
class InfObject : public KernelObject {
 public:
  devices::InfFile inf;
};

std::shared_ptr<InfObject> infOf(HINF handle) { return HandleAs<InfObject>(handle); }

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// The line a context names, or null (with the last error set).
const devices::InfLine* lineOf(const INFCONTEXT* context, std::shared_ptr<InfObject>& inf) {
  if (!context) return fail(ERROR_INVALID_PARAMETER), nullptr;
  inf = infOf(context->CurrentInf);
  if (!inf) return fail(ERROR_INVALID_HANDLE), nullptr;
  const auto& sections = inf->inf.sections();
  // Both indexes are checked against the current file, so a context from another INF, or one
  // altered by the caller, fails with ERROR_LINE_NOT_FOUND instead of reading past the lists.
  if (context->Section >= sections.size() || context->Line >= sections[context->Section].lines.size())
    return fail(ERROR_LINE_NOT_FOUND), nullptr;
  return &sections[context->Section].lines[context->Line];
}

}  // namespace

HINF SetupOpenInfFileA(LPCSTR FileName, LPCSTR InfClass, DWORD InfStyle, UINT* ErrorLine) {
  // Cleared first, so a success, or a failure before parsing, leaves zero.
  if (ErrorLine) *ErrorLine = 0;
  // Only Windows 4 style INFs, without a class to match.
  if (!FileName || InfClass || InfStyle != INF_STYLE_WIN4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto object = std::make_shared<InfObject>();
  UINT line = 0;
  DWORD rc = devices::LoadInfFile(FileName, object->inf, line);
  if (rc != ERROR_SUCCESS) {
    if (ErrorLine) *ErrorLine = line;
    SetLastError(rc);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(object);
}

void SetupCloseInfFile(HINF InfHandle) {
  if (infOf(InfHandle)) ReleaseHandle(InfHandle);
}

BOOL SetupFindFirstLineA(HINF InfHandle, LPCSTR Section, LPCSTR Key, INFCONTEXT* Context) {
  auto inf = infOf(InfHandle);
  if (!inf) return fail(ERROR_INVALID_HANDLE);
  if (!Section || !Context) return fail(ERROR_INVALID_PARAMETER);
  const auto& sections = inf->inf.sections();
  for (UINT s = 0; s < sections.size(); ++s) {
    if (!AnsiEqualNoCase(sections[s].name, Section)) continue;
    for (UINT l = 0; l < sections[s].lines.size(); ++l) {
      const devices::InfLine& line = sections[s].lines[l];
      if (Key && !(line.hasKey && AnsiEqualNoCase(line.key, Key))) continue;
      *Context = INFCONTEXT{InfHandle, InfHandle, s, l};
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    // Only the first section with a matching name is searched. If it lacks the key, later sections
    // of the same name are not tried.
    return fail(ERROR_LINE_NOT_FOUND);
  }
  return fail(ERROR_SECTION_NOT_FOUND);
}

BOOL SetupFindNextLine(const INFCONTEXT* ContextIn, INFCONTEXT* ContextOut) {
  std::shared_ptr<InfObject> inf;
  if (!lineOf(ContextIn, inf)) return FALSE;
  if (!ContextOut) return fail(ERROR_INVALID_PARAMETER);
  // The next line stays inside the current section, so from a section's last line this fails with
  // ERROR_LINE_NOT_FOUND.
  if (ContextIn->Line + 1 >= inf->inf.sections()[ContextIn->Section].lines.size()) return fail(ERROR_LINE_NOT_FOUND);
  INFCONTEXT next = *ContextIn;
  ++next.Line;
  *ContextOut = next;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupGetLineTextA(const INFCONTEXT* Context, HINF InfHandle, LPCSTR Section, LPCSTR Key, LPSTR ReturnBuffer,
                       DWORD ReturnBufferSize, LPDWORD RequiredSize) {
  INFCONTEXT found{};
  if (!Context) {
    // Without a context the line is looked up by section and key, and any failure keeps the error
    // SetupFindFirstLineA set.
    if (!SetupFindFirstLineA(InfHandle, Section, Key, &found)) return FALSE;
    Context = &found;
  }
  std::shared_ptr<InfObject> inf;
  const devices::InfLine* line = lineOf(Context, inf);
  if (!line) return FALSE;
  std::string text = devices::InfLineText(*line);
  // needed counts the NUL, so text a,b needs 4. A null ReturnBuffer only reports the size and
  // succeeds.
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (RequiredSize) *RequiredSize = needed;
  if (ReturnBuffer) {
    if (ReturnBufferSize < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(ReturnBuffer, text.c_str(), needed);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace win
