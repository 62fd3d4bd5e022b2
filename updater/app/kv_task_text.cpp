/*
 * Maps a progress task number to the text a window shows for it. Tasks 7 to 16 and 18 to 27 format
 * two component strings with a component index; other tasks look up a fixed string id. Task 17,
 * task 33 and any other unmapped number give an empty text.
 */
#include "updater/app/kv_task_text.h"

#include "updater/app/kv_resource.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kEraseText = 171;  // formatted with the component's name
constexpr std::uint32_t kWriteText = 196;

// The string of a task with a plain text; 0 for none.
std::uint32_t plainString(std::int32_t task) {
  switch (task) {
    case 2: return 163;
    case 3: return 164;
    case 4: return 173;
    case 5: return 166;
    case 28: return 138;
    case 29: return 167;
    case 45: return 165;
    case 46: return 172;
    case 47: return 218;
    case kFailedTask: return 168;
    case kSucceededTask: return 169;
    default: break;
  }
  // Each range maps linearly onto consecutive string ids: task 31 gives 181 + 1 = 182, and task 40
  // gives 187 + 3 = 190.
  if (task >= 30 && task <= 32) return static_cast<std::uint32_t>(181 + task - 30);
  if (task >= 34 && task <= 36) return static_cast<std::uint32_t>(184 + task - 34);
  if (task >= 37 && task <= 44) return static_cast<std::uint32_t>(187 + task - 37);
  return 0;
}

}  // namespace

std::wstring TaskText(CKvResource& resource, std::int32_t task) {
  std::wstring text;
  // The component index is 1-based: task 7 passes 1 and task 16 passes 10; task 18 likewise passes
  // 1 to the second string.
  if (task >= 7 && task <= 16)
    resource.GetComponentText(kEraseText, text, static_cast<std::uint8_t>(task - 6), false);
  else if (task >= 18 && task <= 27)
    resource.GetComponentText(kWriteText, text, static_cast<std::uint8_t>(task - 17), false);
  else if (std::uint32_t id = plainString(task))
    resource.LoadString(id, text, false);
  return text;
}

}  // namespace pendrel
