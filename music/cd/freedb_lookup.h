// The disc-information lookup: on its own thread, the CDDB query for the
// disc's ID, then the read of the one exact match, parsed into the disc
// record. Fire and forget: it asks nothing and reports only its end, with
// 2004 (success) or 2008 (failure), as the main window's message 2384.
//
// It is stopped cooperatively: stopLookup sets a flag that the exchange
// looks at every 100 ms (and 20 seconds of a silent server end it anyway),
// and waits for the thread, so that the disc record it writes is dropped
// only after it has ended.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "music/cd/cd_disc.h"
#include "music/cd/cddb_http.h"
#include "platform/win/types.h"

namespace virelo {

constexpr win::UINT kLookupDoneMessage = 2384;
constexpr int kLookupSucceeded = 2004;
constexpr int kLookupFailed = 2008;
constexpr int kLookupDoneParam = 8;

// The query command of a disc: "cddb query %08lx %d" with the frame
// offsets (start + 150) and the length in seconds.
std::string CddbQueryCommand(const CdDisc& disc);
// The category of a query's status line: from its fifth character up to
// the next blank, in lower case, trimmed.
std::string CategoryOfStatusLine(const std::string& line);

// Runs the exchange on the calling thread: true when the disc record got
// its names (and genre); otherwise `why` (when given) says what ended it.
bool LookUpDisc(const CddbServer& server, CdDisc& disc, const std::atomic<bool>& stop, std::string* why = nullptr);

class CdLookup {
 public:
  // `done` is called on the lookup thread with 2004 or 2008, as the
  // message 2384 would be posted.
  using Done = std::function<void(int result)>;
  ~CdLookup();

  // Starts the thread unless one is running; false when one is.
  bool startLookup(const CddbServer& server, CdDisc& disc, Done done);
  // Stops a running lookup and waits for its thread.
  void stopLookup();
  bool running() const;
  // The main window's part on 2384 / 8: the thread is forgotten.
  void forget();

 private:
  static win::DWORD threadMain(void* self);

  CddbServer server_;
  CdDisc* disc_ = nullptr;
  Done done_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  win::HANDLE thread_ = nullptr;
};

}  // namespace virelo
