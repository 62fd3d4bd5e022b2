// The names in a host folder, for matching path components without regard
// to case.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace win {

// The entries of a host folder in the order the folder lists them, or null
// when it cannot be read. A listing is kept while the folder stays the same
// folder with the same change time, which moves whenever an entry comes,
// goes or is renamed, by any process; so the next match in a folder that
// did not change does not read it again.
std::shared_ptr<const std::vector<std::string>> FolderEntries(const std::string& folder);

}  // namespace win
