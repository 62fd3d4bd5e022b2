/*
 * Builds the notice shown before an unrequested format. It picks a reason string by the mismatch
 * kind, fills its placeholders with FormatText, then puts the reason into the format notice
 * string. useAlternate picks the log's language instead of the user's.
 */
#include "updater/app/kv_format_reason.h"

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_text_format.h"

namespace pendrel {
namespace {

// These are string numbers in the resource.
constexpr std::uint32_t kDataAreaName = 139;
constexpr std::uint32_t kFormatNotice = 156;
constexpr std::uint32_t kTableUnreadable = 157;
constexpr std::uint32_t kDriveCountDiffers = 158;
constexpr std::uint32_t kDriveTooSmall = 160;

}  // namespace

std::wstring FormatReasonText(CKvResource& resource, CKvConfigInfo& config, const KvLayoutMismatch& why,
                              bool useAlternate) {
  auto load = [&](std::uint32_t id) {
    std::wstring s;
    resource.LoadString(id, s, useAlternate);
    return s;
  };
  std::wstring reason;
  switch (why.kind) {
    case KvLayoutMismatch::kTableUnreadable: reason = load(kTableUnreadable); break;
    case KvLayoutMismatch::kDriveCount:
      // The counts are written in decimal, e.g. has 2 and needs 3 fill the two placeholders as "2"
      // and "3".
      reason = FormatText(load(kDriveCountDiffers), {std::to_wstring(why.has), std::to_wstring(why.needs)});
      break;
    case KvLayoutMismatch::kDriveTooSmall: {
      std::wstring name;
      // Drive 0 is the data area and has its own name string. Other drives take their component's
      // display name for that index.
      if (why.driveIndex == 0)
        name = load(kDataAreaName);
      else
        config.GetComponentDisplayName(why.driveIndex, name);
      reason = FormatText(load(kDriveTooSmall), {name, std::to_wstring(why.has), std::to_wstring(why.needs)});
      break;
    }
    // kNone leaves the reason empty, so the notice is filled with empty text.
    case KvLayoutMismatch::kNone: break;
  }
  return FormatText(load(kFormatNotice), {reason});
}

}  // namespace pendrel
