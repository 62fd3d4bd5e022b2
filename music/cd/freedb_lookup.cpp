/*
 * Looks a disc up in freedb. A query for the disc ID gives a category, and a read of that category
 * and ID returns an xmcd entry whose names and genre are parsed into the disc record. CdLookup
 * runs the exchange on a below-normal-priority thread, working on a copy of the record. It copies
 * artist, title, genre and track titles back only when the lookup succeeded unstopped, then
 * reports through Done. The destructor stops any running lookup, so the record is not written
 * afterwards.
 */
#include "music/cd/freedb_lookup.h"

#include "music/cd/cd_text.h"
#include "music/cd/xmcd_entry.h"
#include "platform/win/files.h"
#include "platform/win/sync.h"

namespace virelo {
namespace {

bool accepted(int code, bool read) {
  // The read also accepts 210; the query does not.
  return code == 200 || code == 201 || code == 501 || code == 502 || (read && code == 210);
}

std::string lowerTrimmed(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return TrimBlanks(s);
}

}  // namespace

std::string CddbQueryCommand(const CdDisc& disc) {
  std::string command = "cddb query " + DiscIdText(disc.discId) + " " + std::to_string(disc.trackCount);
  for (int i = 0; i < disc.trackCount; ++i)
    command += " " + std::to_string(disc.tracks[static_cast<std::size_t>(i)].start + 150);
  return command + " " + std::to_string(disc.lengthSeconds);
}

std::string CategoryOfStatusLine(const std::string& line) {
  // "200 rock 7a0b1c2d ..." gives "rock"; a line of four characters or fewer gives an empty
  // category.
  if (line.size() <= 4) return {};
  std::size_t end = line.find(' ', 4);
  return lowerTrimmed(line.substr(4, end == std::string::npos ? std::string::npos : end - 4));
}

bool LookUpDisc(const CddbServer& server, CdDisc& disc, const std::atomic<bool>& stop, std::string* why) {
  auto fail = [&](const CddbAnswer& answer, const char* step) {
    // When the HTTP exchange worked, the refused status line is reported; otherwise the transport
    // failure is.
    if (why) *why = step + (answer.ok ? ": the server answered " + answer.statusLine : ": " + answer.failure);
    return false;
  };
  CddbAnswer query = RunCddbCommand(server, CddbQueryCommand(disc), stop);
  if (!query.ok || !accepted(query.code, false)) return fail(query, "query");
  std::string category = CategoryOfStatusLine(query.statusLine);
  CddbAnswer read = RunCddbCommand(server, "cddb read " + category + " " + DiscIdText(disc.discId), stop);
  if (!read.ok || !accepted(read.code, true)) return fail(read, "read");
  std::string entry;
  bool ended = false;
  for (const std::string& line : read.lines) {
    // A line starting with "." ends the entry, and the dot line itself is not kept.
    if (!line.empty() && line[0] == '.') {
      ended = true;
      break;
    }
    entry += line + "\n";
  }
  // Half an entry (the server stopped before the closing ".") names nothing.
  if (!ended || stop.load()) {
    if (why) *why = stop.load() ? "stopped" : "read: the entry has no end";
    return false;
  }
  // A category with no matching genre leaves the disc's genre as it was.
  if (auto genre = GenreOfCategory(category)) disc.genre = *genre;
  ApplyXmcdEntry(ParseXmcdEntry(entry), disc);
  return true;
}

CdLookup::~CdLookup() { stopLookup(); }

// A started thread counts as running until threadMain sets finished_.
bool CdLookup::running() const { return thread_ != nullptr && !finished_.load(); }

bool CdLookup::startLookup(const CddbServer& server, CdDisc& disc, Done done) {
  if (running()) return false;
  // Closes the handle of an earlier lookup that ended but was not forgotten.
  forget();
  server_ = server;
  disc_ = &disc;
  done_ = std::move(done);
  stop_ = false;
  finished_ = false;
  // The members are set before the thread starts because threadMain reads them at once.
  thread_ = win::CreateThread(nullptr, 0, &CdLookup::threadMain, this, 0, nullptr);
  if (!thread_) return false;
  win::SetThreadPriority(thread_, win::THREAD_PRIORITY_BELOW_NORMAL);
  return true;
}

win::DWORD CdLookup::threadMain(void* self) {
  auto* lookup = static_cast<CdLookup*>(self);
  // The names go into the record only when the whole exchange succeeded.
  CdDisc copy = *lookup->disc_;
  bool ok = LookUpDisc(lookup->server_, copy, lookup->stop_);
  if (ok && !lookup->stop_.load()) {
    lookup->disc_->artist = copy.artist;
    lookup->disc_->title = copy.title;
    lookup->disc_->genre = copy.genre;
    // Only indexes that both track lists have are copied.
    for (std::size_t i = 0; i < copy.tracks.size() && i < lookup->disc_->tracks.size(); ++i)
      lookup->disc_->tracks[i].title = copy.tracks[i].title;
  }
  ok = ok && !lookup->stop_.load();
  // finished_ is set before done_ runs, so running() is already false inside the callback.
  lookup->finished_ = true;
  if (lookup->done_) lookup->done_(ok ? kLookupSucceeded : kLookupFailed);
  return 0;
}

void CdLookup::stopLookup() {
  if (!thread_) return;
  stop_ = true;
  // The wait lasts until the exchange notices stop_ between its polls, or until a silence or
  // deadline limit ends it.
  win::WaitForSingleObject(thread_, win::INFINITE);
  forget();
}

void CdLookup::forget() {
  if (!thread_) return;
  // A finished thread is waited for, so its handle is closed only after threadMain has returned.
  if (finished_.load()) win::WaitForSingleObject(thread_, win::INFINITE);
  win::CloseHandle(thread_);
  thread_ = nullptr;
}

}  // namespace virelo
