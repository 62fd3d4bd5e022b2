// The text a progress window shows for a task number (the device layer's
// steps: opening, locking, erasing and writing each drive, formatting...).
#pragma once

#include <cstdint>
#include <string>

namespace pendrel {

class CKvResource;

constexpr std::int32_t kFailedTask = 48;     // final status: the download failed
constexpr std::int32_t kSucceededTask = 49;  // final status: the download completed

// Empty for a task without a text (and for a string that cannot be loaded).
std::wstring TaskText(CKvResource& resource, std::int32_t task);

}  // namespace pendrel
