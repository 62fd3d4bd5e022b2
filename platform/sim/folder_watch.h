// Tells cheaply whether the entries of a folder may have changed, so that a
// simulated machine looks at machine.ini and its devices' descriptions only
// when something there changed, not on every call of every program.
//
// One inotify instance serves the whole process; asking drains its queue
// without waiting. The kernel queues an event before the changing call of
// any process returns, so a change made just before the question is seen.
// Where a watch cannot be set up (no inotify, too many watches, the queue
// overflowed) the answer is always "changed", and callers look as before.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sim {

class FolderWatch {
 public:
  // Watches the folder's entries named in `names` (every entry when empty)
  // for being created, written, removed or renamed.
  FolderWatch(const std::string& folder, std::vector<std::string> names = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // True at the first call, and then when a watched entry may have changed
  // since the last call that said so.
  bool changed();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace sim
