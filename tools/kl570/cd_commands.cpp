// kl570 cd drives | toc | discid | lookup | play | stop (and rip, in
// cd_rip.cpp): the audio CD as the music manager's CD module sees it.
#include <cstdio>

#include "music/cd/cd_result_codes.h"
#include "music/cd/cd_track_naming.h"
#include "music/cd/cddb_http.h"
#include "music/cd/freedb_lookup.h"
#include "platform/win/machine.h"
#include "tools/kl570/cd_session.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/kit_install.h"

namespace kl570 {
namespace {

// Any unit state other than the three named ones reads as "not ready".
const char* readyText(int state) {
  switch (state) {
    case virelo::kUnitReady: return "disc";
    case virelo::kUnitTrayOpen: return "tray open";
    case virelo::kUnitNoDisc: return "no disc";
    default: return "not ready";
  }
}

// Each drive is made active before unitReady is asked, and the last drive stays active afterwards.
// JSON output is built into one array and printed at the end; text output prints one line per
// drive.
int drives(const CommandLine& call) {
  CdSession s(call);
  if (!s.loaded()) return 1;
  JsonWriter j;
  j.beginArray();
  for (int i = 0; i < s.cd().driveCount(); ++i) {
    s.cd().setActiveDrive(i);
    const virelo::CdDrive& d = s.cd().drives()[static_cast<std::size_t>(i)];
    const char* state = readyText(s.cd().unitReady());
    if (call.flag("json")) {
      j.beginObject().key("index").value(i).key("name").value(ForTerminal(CdSession::NameOf(d)))
          .key("adapter").value(unsigned(d.adapter)).key("target").value(unsigned(d.target))
          .key("lun").value(unsigned(d.lun)).key("state").value(state).endObject();
    } else {
      std::printf("%d  %-24s  %u:%u:%u  %s\n", i, ForTerminal(CdSession::NameOf(d)).c_str(), d.adapter, d.target, d.lun,
                  state);
    }
  }
  if (call.flag("json")) std::printf("%s\n", j.endArray().text().c_str());
  return 0;
}

// The lead-out is taken from the last element of disc.tracks, after the trackCount tracks. Control
// bit 0x04 is reported as a data track; otherwise the track is audio.
int toc(const CommandLine& call) {
  CdSession s(call);
  if (!s.findDisc()) return 1;
  const virelo::CdDisc& disc = s.disc();
  if (call.flag("json")) {
    JsonWriter j;
    j.beginObject().key("discId").value(virelo::DiscIdText(disc.discId)).key("seconds").value(disc.lengthSeconds);
    j.key("tracks").beginArray();
    for (int i = 0; i < disc.trackCount; ++i) {
      const virelo::CdDiscTrack& t = disc.tracks[static_cast<std::size_t>(i)];
      j.beginObject().key("number").value(unsigned(t.number)).key("control").value(unsigned(t.control))
          .key("data").value((t.control & 0x04) != 0).key("start").value(static_cast<std::int64_t>(t.start))
          .key("end").value(static_cast<std::int64_t>(virelo::TrackEnd(disc, t.number)))
          .key("lengthMs").value(static_cast<std::int64_t>(virelo::TrackLengthMs(disc, t.number)))
          .key("bytes").value(static_cast<std::int64_t>(virelo::TrackBytes(disc, t.number))).endObject();
    }
    j.endArray().key("leadOut").value(static_cast<std::int64_t>(disc.tracks.back().start)).endObject();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  std::printf("track  kind   start    end      length\n");
  for (int i = 0; i < disc.trackCount; ++i) {
    const virelo::CdDiscTrack& t = disc.tracks[static_cast<std::size_t>(i)];
    std::printf("%5u  %s  %-7lld  %-7lld  %s\n", t.number, (t.control & 0x04) ? "data " : "audio",
                static_cast<long long>(t.start), static_cast<long long>(virelo::TrackEnd(disc, t.number)),
                MinutesSeconds(virelo::TrackLengthMs(disc, t.number)).c_str());
  }
  std::printf("lead-out     %lld\n", static_cast<long long>(disc.tracks.back().start));
  return 0;
}

// Prints three lines: the disc id text, the length in seconds, and the CDDB query command built
// from the disc.
int discId(const CommandLine& call) {
  CdSession s(call);
  if (!s.findDisc()) return 1;
  std::printf("%s\n%d seconds\n%s\n", virelo::DiscIdText(s.disc().discId).c_str(), s.disc().lengthSeconds,
              virelo::CddbQueryCommand(s.disc()).c_str());
  return 0;
}

// ServerOfCall runs before findDisc, so a bad server argument fails without touching the drive.
// The stop flag is never set here, so the lookup runs until it succeeds or fails.
int lookup(const CommandLine& call) {
  CdSession s(call);
  virelo::CddbServer server;
  if (!ServerOfCall(call, server) || !s.findDisc()) return 1;
  std::atomic<bool> stop{false};
  std::string why;
  if (!virelo::LookUpDisc(server, s.disc(), stop, &why))
    return Fail("freedb (" + server.host + ":" + std::to_string(server.port) + ") names no disc " +
                virelo::DiscIdText(s.disc().discId) + " (" + why + "); the tracks keep their numbers");
  std::printf("%s / %s\n", ForTerminal(s.disc().artist).c_str(), ForTerminal(s.disc().title).c_str());
  for (int i = 0; i < s.disc().trackCount; ++i) {
    virelo::SongRecord r = virelo::nameCdTrack(s.disc(), s.disc().tracks[static_cast<std::size_t>(i)].number);
    // The " / " separator appears only when the track has an artist.
    std::printf("%2d  %s%s%s\n", r.cdTrack, ForTerminal(r.artist).c_str(), r.artist[0] ? " / " : "",
                ForTerminal(r.path).c_str());
  }
  return 0;
}

// stop needs only a disc. play needs exactly three words, as in "cd play 3"; atoi gives 0 for a
// non-number, and playTrack decides whether that can be played.
int play(const CommandLine& call, bool start) {
  CdSession s(call);
  if (!s.findDisc()) return 1;
  if (!start) {
    if (s.cd().stopAudio() != virelo::kCdOk) return Fail("the drive did not stop");
    std::printf("stopped\n");
    return 0;
  }
  if (call.words().size() != 3) return Usage("cd play takes a track number");
  int track = std::atoi(call.words()[2].c_str());
  if (s.cd().playTrack(track) != virelo::kCdOk) return Fail("track " + call.words()[2] + " cannot be played");
  std::printf("playing track %d\n", track);
  return 0;
}

// Refuses on a simulated machine before anything is installed.
int install(const CommandLine& call) {
  SelectMachineOf(call);
  win::SetProgramIdentity("Virelo");
  if (win::CurrentMachine().simulated()) return Fail("kl570 machine init has put the CD module's pieces on a simulated machine");
  std::string error;
  if (!InstallCdOnThisComputer(&error)) return Fail(error);
  std::printf("Scalink and mp3enc.dll are where the CD module looks for them\n");
  return 0;
}

}  // namespace

// Dispatches on the second word; a missing word becomes "" and falls through to the usage message.
int RunCd(const CommandLine& call) {
  const std::string what = call.words().size() > 1 ? call.words()[1] : "";
  if (what == "install") return install(call);
  if (what == "drives") return drives(call);
  if (what == "toc") return toc(call);
  if (what == "discid") return discId(call);
  if (what == "lookup") return lookup(call);
  if (what == "rip") return RunCdRip(call);
  if (what == "play" || what == "stop") return play(call, what == "play");
  return Usage("cd takes drives, toc, discid, lookup, rip, play or stop");
}

}  // namespace kl570
