// Reading and deleting what the exports find in the registry.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/win/types.h"

namespace pellion {

// A text value of at most `limit` bytes (its terminator included) from an
// open key: false (and "") when missing, of another type or longer.
bool ReadTextValue(win::HKEY key, const char* name, char* out, std::size_t limit);
// The same, but a longer text is cut to the buffer.
bool ReadTextValueCut(win::HKEY key, const char* name, char* out, std::size_t size);
bool KeyExists(win::HKEY root, const char* path);
// Deletes sub-keys of root\parent in order; failures are passed over.
void DeleteSubKeys(win::HKEY root, const char* parent, std::initializer_list<const char*> names);

}  // namespace pellion
