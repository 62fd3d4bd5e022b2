// Disc IDs, the freedb exchange against a loopback server, the xmcd parser
// and the track names.
#include <discid/discid.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_track_naming.h"
#include "music/cd/freedb_lookup.h"
#include "music/cd/tests/support/cddb_fixture_server.h"
#include "music/cd/xmcd_entry.h"
#include "platform/testing/temp_machine.h"
#include "platform/sim/machine_builder.h"

namespace {

using cdtest::CddbBody;
using cdtest::CddbFixtureServer;
using cdtest::ServerStep;

// Tracks are numbered from 1. Each control byte is 0x10 ORed with the matching controls value, or
// 0 when none is given.
virelo::CdDisc discOf(const std::vector<std::uint32_t>& starts, std::uint32_t leadOut,
                      const std::vector<std::uint8_t>& controls = {}) {
  std::vector<virelo::CdTocEntry> toc;
  for (std::size_t i = 0; i < starts.size(); ++i)
    toc.push_back({static_cast<std::uint8_t>(0x10 | (i < controls.size() ? controls[i] : 0)),
                   static_cast<std::uint8_t>(i + 1), starts[i]});
  toc.push_back({0x10, virelo::kLeadOutTrack, leadOut});
  return virelo::BuildCdDisc(toc);
}

// libdiscid takes offsets that include the 150-sector lead-in, with the lead-out first and then
// the tracks from track 1.
std::string libdiscidId(const std::vector<std::uint32_t>& starts, std::uint32_t leadOut) {
  DiscId* d = discid_new();
  std::vector<int> offsets{static_cast<int>(leadOut + 150)};
  for (std::uint32_t s : starts) offsets.push_back(static_cast<int>(s + 150));
  EXPECT_TRUE(discid_put(d, 1, static_cast<int>(starts.size()), offsets.data()));
  std::string id = discid_get_freedb_id(d);
  discid_free(d);
  return id;
}

// A machine that runs twenty times faster than this computer: the freedb
// time-outs pass quickly.
struct FastMachine {
  FastMachine() {
    sim::MachineSpec spec;
    spec.settings.timeScale = 0.02;
    machine = std::make_unique<kltest::TempMachine>(spec);
  }
  std::unique_ptr<kltest::TempMachine> machine;
};

// TTITLE2 is split over two lines and joined by the parser, and there is no TTITLE3 line at all.
const std::vector<std::string> kEntry = {
    "# xmcd",        "DISCID=1f032003", "DTITLE=The Artist / The Album", "DYEAR=1999",
    "TTITLE0=Singer / Song", "TTITLE1=Song", "TTITLE2=Long ", "TTITLE2=Title", "EXTD=see TTITLE3", "."};

TEST(DiscId, TheWorkedExampleAndLibdiscidAgree) {
  virelo::CdDisc disc = discOf({0, 20000, 40000}, 60000);
  // The length is (60000 + 150) / 75 = 802 seconds. The query lists the three starts plus 150, and
  // that length.
  EXPECT_EQ(virelo::DiscIdText(disc.discId), "1f032003");
  EXPECT_EQ(disc.lengthSeconds, 802);
  EXPECT_EQ(virelo::CddbQueryCommand(disc), "cddb query 1f032003 3 150 20150 40150 802");
  // Cross-checks against libdiscid on a single track, tracks one sector apart (15000 and 15001),
  // and twelve tracks.
  const std::vector<std::pair<std::vector<std::uint32_t>, std::uint32_t>> tocs = {
      {{0, 20000, 40000}, 60000},
      {{0}, 13000},
      {{32, 15000, 15001, 90000, 200000}, 250000},
      {{182, 18412, 35000, 52000, 70000, 88000, 101000, 120000, 140000, 160000, 170000, 190000}, 299000},
  };
  for (const auto& [starts, leadOut] : tocs)
    EXPECT_EQ(virelo::DiscIdText(discOf(starts, leadOut).discId), libdiscidId(starts, leadOut));
}

// An empty table gives no tracks. A 100-entry table keeps 99 tracks, the 100th entry ending track
// 99. Descending starts give 0 length and 0 bytes. A track that starts past the lead-out has 0
// bytes but still gets a numbered name.
TEST(DiscRecord, OddTablesOfContentsStayInBounds) {
  EXPECT_EQ(discOf({}, 100).trackCount, 0);
  std::vector<std::uint32_t> hundred;
  for (std::uint32_t i = 0; i < 100; ++i) hundred.push_back(i * 1000);
  virelo::CdDisc big = discOf(hundred, 200000);
  EXPECT_EQ(big.trackCount, 99);
  EXPECT_EQ(virelo::TrackEnd(big, 99), 98999) << "the 100th entry ends track 99";
  virelo::CdDisc descending = discOf({40000, 20000, 0}, 60000);
  EXPECT_EQ(virelo::TrackLengthMs(descending, 1), 0);
  EXPECT_EQ(virelo::TrackBytes(descending, 1), 0);
  virelo::CdDisc early = discOf({0, 20000}, 10000);
  EXPECT_EQ(virelo::TrackBytes(early, 2), 0);
  virelo::SongRecord r = virelo::nameCdTrack(early, 2);
  EXPECT_STREQ(r.path, "Track 02");
}

TEST(Xmcd, TheEntrysNamesGoWhereTheyBelong) {
  std::string text;
  for (const std::string& l : kEntry) text += l + "\r\n";
  virelo::XmcdEntry e = virelo::ParseXmcdEntry(text);
  EXPECT_EQ(e.artist, "The Artist");
  EXPECT_EQ(e.title, "The Album");
  EXPECT_EQ(e.titles[0], "Singer / Song");
  EXPECT_EQ(e.titles[2], "Long Title");
  EXPECT_EQ(e.titles[3], "");
  // Without " / " the whole DTITLE is the album title and the artist stays empty.
  EXPECT_EQ(virelo::ParseXmcdEntry("DTITLE=Album\n").artist, "");
  EXPECT_EQ(virelo::ParseXmcdEntry("DTITLE=Album\n").title, "Album");
  // TTITLE99 is kept.
  EXPECT_EQ(virelo::ParseXmcdEntry("TTITLE99=last\nTTITLE100=none\nTTITLE=x\n").titles[99], "last");

  virelo::CdDisc disc = discOf({0, 20000, 40000}, 60000);
  virelo::ApplyXmcdEntry(e, disc);
  struct Case {
    int track;
    const char *path, *title, *artist;
  } cases[] = {{1, "Song", "Song", "Singer"}, {2, "Song", "Song", "The Artist"}, {3, "Long Title", "Long Title", "The Artist"}};
  for (const Case& c : cases) {
    virelo::SongRecord r = virelo::nameCdTrack(disc, c.track);
    EXPECT_STREQ(r.path, c.path);
    EXPECT_STREQ(r.title, c.title);
    EXPECT_STREQ(r.artist, c.artist);
    EXPECT_STREQ(r.album, "The Album");
    EXPECT_EQ(r.fileNumber, -1);
    EXPECT_EQ(r.cdTrack, c.track);
  }
  // A 300-character title is cut to 259 characters for the path and 30 for the title.
  disc.tracks[0].title = std::string(300, 'a');
  virelo::SongRecord r = virelo::nameCdTrack(disc, 1);
  EXPECT_EQ(std::strlen(r.path), 259u);
  EXPECT_EQ(std::strlen(r.title), 30u);
}

// The identity's "@" becomes "+" in hello. The read uses the category and ID from the 200 answer.
// "rock" becomes genre 17, Rock in the ID3v1 genre list.
TEST(FreedbLookup, SendsTheQueryByteForByteAndNamesTheDisc) {
  FastMachine fast;
  CddbFixtureServer server({{ServerStep::Answer, CddbBody({"200 rock 1f032003 The Artist / The Album"})},
                            {ServerStep::Answer, CddbBody(std::vector<std::string>{"210 rock 1f032003"}) + CddbBody(kEntry)}});
  virelo::CddbServer where;
  where.host = "127.0.0.1";
  where.port = server.port();
  where.identity = "tester@example.org";
  virelo::CdDisc disc = discOf({0, 20000, 40000}, 60000);
  std::atomic<bool> stop{false};
  ASSERT_TRUE(virelo::LookUpDisc(where, disc, stop));
  std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n") + 2),
            "GET /~cddb/cddb.cgi?cmd=cddb+query+1f032003+3+150+20150+40150+802"
            "&hello=tester+example.org+virelo+1&proto=6 HTTP/1.0\r\n");
  EXPECT_NE(requests[0].find("\r\nUserAgent:  Virelo/1\r\n"), std::string::npos);
  EXPECT_EQ(requests[1].substr(0, requests[1].find(" HTTP/1.0")),
            "GET /~cddb/cddb.cgi?cmd=cddb+read+rock+1f032003&hello=tester+example.org+virelo+1&proto=6");
  EXPECT_EQ(disc.title, "The Album");
  EXPECT_EQ(disc.genre, 17);
  EXPECT_EQ(disc.tracks[1].title, "Song");
}

// Each script must make LookUpDisc return false and leave the tracks' numbered names. FastMachine
// shortens the waits on silent and dripping servers.
TEST(FreedbLookup, BadAnswersEndTheLookupAndTheTracksKeepTheirNumbers) {
  FastMachine fast;
  const std::string found = CddbBody({"200 rock 1f032003 The Artist / The Album"});
  struct Case {
    const char* what;
    std::vector<ServerStep> script;
  } cases[] = {
      {"inexact matches", {{ServerStep::Answer, CddbBody({"211 close matches", "rock 1f032003 A / B", "."})}}},
      {"several exact matches", {{ServerStep::Answer, CddbBody({"210 exact matches", "rock 1f032003 A / B", "."})}}},
      {"garbage", {{ServerStep::Garbage, "more garbage"}}},
      {"a server error", {{ServerStep::Answer, "", 503}}},
      {"an endless line", {{ServerStep::EndlessLine}}},
      {"half an answer, then silence", {{ServerStep::Answer, found}, {ServerStep::HalfThenSilent, "210 rock 1f032003\r\nDTITLE=A"}}},
      {"an entry without its end", {{ServerStep::Answer, found}, {ServerStep::Answer, "210 rock 1f032003\r\nDTITLE=A / B\r\n"}}},
      {"a read that never comes", {{ServerStep::Answer, found}, {ServerStep::Silent}}},
      {"an answer that drips without end", {{ServerStep::Drip}}},
  };
  for (const Case& c : cases) {
    CddbFixtureServer server(c.script);
    virelo::CddbServer where;
    where.host = "127.0.0.1";
    where.port = server.port();
    virelo::CdDisc disc = discOf({0, 20000, 40000}, 60000);
    std::atomic<bool> stop{false};
    EXPECT_FALSE(virelo::LookUpDisc(where, disc, stop)) << c.what;
    EXPECT_STREQ(virelo::nameCdTrack(disc, 1).path, "Track 01") << c.what;
  }
}

// The wait ensures stopLookup interrupts a request in progress. A second startLookup is refused
// while the first runs, and stopping reports kLookupFailed without touching the disc.
TEST(FreedbLookup, StoppingALookupEndsItsThreadAtOnce) {
  sim::MachineSpec spec;  // real time: the server's silence outlasts the test
  kltest::TempMachine machine(spec);
  CddbFixtureServer server(std::vector<ServerStep>{ServerStep(ServerStep::Silent)});
  virelo::CddbServer where;
  where.host = "127.0.0.1";
  where.port = server.port();
  virelo::CdDisc disc = discOf({0, 20000, 40000}, 60000);
  virelo::CdLookup lookup;
  std::atomic<int> result{0};
  ASSERT_TRUE(lookup.startLookup(where, disc, [&](int r) { result = r; }));
  EXPECT_FALSE(lookup.startLookup(where, disc, {})) << "one lookup at a time";
  while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  lookup.stopLookup();
  EXPECT_FALSE(lookup.running());
  EXPECT_EQ(result, virelo::kLookupFailed);
  EXPECT_TRUE(disc.title.empty());
}

// "freedb.example" has no port, so s keeps the 8880 from the previous parse. The bad inputs are an
// empty string, an empty port, ports 0 and above 65535, a space, a slash and an empty host.
TEST(FreedbServer, TheHostAndPortOfAnAddress) {
  virelo::CddbServer s;
  EXPECT_EQ(s.host, "gnudb.gnudb.org");
  EXPECT_EQ(s.port, 80);
  EXPECT_TRUE(virelo::ParseServerAddress("127.0.0.1:8880", s));
  EXPECT_EQ(s.host, "127.0.0.1");
  EXPECT_EQ(s.port, 8880);
  EXPECT_TRUE(virelo::ParseServerAddress("freedb.example", s));
  EXPECT_EQ(s.port, 8880);
  for (const char* bad : {"", "host:", "host:0", "host:70000", "a b", "host/x", ":80"})
    EXPECT_FALSE(virelo::ParseServerAddress(bad, s)) << bad;
}

}  // namespace
