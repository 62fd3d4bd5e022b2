/*
 * Backs every FolderWatch with one process-wide inotify descriptor held by Hub. Each watch owns a
 * shared State that the Hub files, by weak pointer, under the watch descriptor of its folder.
 * Watches of one folder, such as the machine folder watched both for machine.ini and for devices,
 * share one descriptor and one list. changed() drains the non-blocking queue, marking the States
 * each event concerns, then takes its own State's dirty flag. A State once turned blind answers
 * changed from then on.
 */
#include "platform/sim/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace sim {

struct FolderWatch::State {
  std::vector<std::string> names;
  // True from the start, so the first changed() says yes.
  std::atomic<bool> dirty{true};
  std::atomic<bool> blind{false};  // no watch: every question says "changed"
  int wd = -1;
};

namespace {

// IN_ONLYDIR makes adding a watch fail on anything but a folder, which leaves the State blind.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class Hub {
 public:
  static Hub& instance() {
    static Hub& hub = *new Hub;  // lives as long as the process
    return hub;
  }

  void add(const std::string& folder, const std::shared_ptr<FolderWatch::State>& state) {
    std::lock_guard lock(mutex_);
    // inotify_add_watch returns the existing descriptor for a folder already watched, which is why
    // watches_ keeps a list per descriptor.
    int wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) {
      state->blind = true;
      return;
    }
    state->wd = wd;
    watches_[wd].push_back(state);
  }

  void remove(const std::shared_ptr<FolderWatch::State>& state) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(state->wd);
    if (it == watches_.end()) return;
    // Expired entries are pruned here as well. A blind State has wd -1 and is never found.
    std::erase_if(it->second, [&](const auto& s) { return s.lock() == state || s.expired(); });
    // Every watch of one folder shares its descriptor: it goes with the last.
    if (it->second.empty()) {
      ::inotify_rm_watch(fd_, state->wd);
      watches_.erase(it);
    }
  }

  // Takes every queued event and marks the watches it concerns.
  void drain() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      // The descriptor is non-blocking, so once the queue is empty read fails with EAGAIN and the
      // loop ends.
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        // Each record is the fixed header plus len bytes of padded name, so p steps to the next
        // record.
        p += sizeof(inotify_event) + event->len;
        // An overflow record carries no watch descriptor and events may have been lost, so every
        // watch is marked.
        if (event->mask & IN_Q_OVERFLOW) {
          markAll();
          continue;
        }
        auto it = watches_.find(event->wd);
        if (it == watches_.end()) continue;
        std::string name = event->len ? std::string(event->name) : std::string();
        bool gone = event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF);
        for (const auto& weak : it->second) {
          auto state = weak.lock();
          if (!state) continue;
          if (gone) state->blind = true;
          bool named = std::find(state->names.begin(), state->names.end(), name) != state->names.end();
          // An event without a name concerns the folder itself. An event with a name marks only
          // States that watch every entry or that name, so a change to machine.ini leaves a watch
          // for devices alone.
          if (gone || name.empty() || state->names.empty() || named) state->dirty = true;
        }
        // After IN_IGNORED the kernel has dropped the watch and may reuse its number, so the list
        // goes. Its States were made blind just above.
        if (event->mask & IN_IGNORED) watches_.erase(it);
      }
    }
  }

 private:
  Hub() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void markAll() {
    for (auto& [wd, states] : watches_)
      for (const auto& weak : states)
        if (auto state = weak.lock()) state->dirty = true;
  }

  std::mutex mutex_;
  int fd_;
  std::map<int, std::vector<std::weak_ptr<FolderWatch::State>>> watches_;
};

}  // namespace

FolderWatch::FolderWatch(const std::string& folder, std::vector<std::string> names)
    : state_(std::make_shared<State>()) {
  state_->names = std::move(names);
  Hub::instance().add(folder, state_);
}

FolderWatch::~FolderWatch() { Hub::instance().remove(state_); }

bool FolderWatch::changed() {
  if (state_->blind) return true;
  Hub::instance().drain();
  // blind is read again because the drain may just have set it.
  return state_->dirty.exchange(false) || state_->blind;
}

}  // namespace sim
