// What the update says before it re-partitions the player and formats its
// data drive without the format switch: why (the media table cannot be
// read, the layout has other drives, a drive is too small for its new
// component) and that every file on the player goes.
#pragma once

#include <string>

#include "updater/device/kv_media_table.h"

namespace pendrel {

class CKvConfigInfo;
class CKvResource;

// useAlternate: in the log's language rather than the user's.
std::wstring FormatReasonText(CKvResource& resource, CKvConfigInfo& config, const KvLayoutMismatch& why,
                              bool useAlternate);

}  // namespace pendrel
