// Disc detection with the AudioCd collection: "Track %02d" on arrival, the
// freedb names after the lookup, nothing once the disc is gone.
#include "music/cd/audio_cd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "music/cd/tests/support/cd_machine.h"
#include "music/cd/tests/support/cddb_fixture_server.h"
#include "music/core/tests/music_collection_test_support.h"

namespace {

using cdtest::CddbBody;
using cdtest::ServerStep;

// Covers the full cycle: a disc arrives and gets numbered names, the lookup renames the tracks,
// and ejecting the disc empties the collection.
TEST(AudioCd, ArrivalNamesTracksLookupRenamesThemRemovalClears) {
  cdtest::CdMachine m;
  virelo::CdManager cd;
  ASSERT_EQ(cd.initCd(), 0);
  collectiontest::TestServices services;
  virelo::MusicCollection collection(services);
  collection.setup(virelo::CollectionKind::AudioCd, 0);

  // Entries are control, track number and start sector, with 0xAA as the lead-out. The tracks
  // therefore span 150, 225 and 75 sectors, and at 75 sectors per second track 2 lasts 3000 ms, as
  // checked below.
  virelo::CdDisc expected = virelo::BuildCdDisc({{0x10, 1, 0}, {0x10, 2, 150}, {0x10, 3, 375}, {0x10, 0xAA, 450}});
  std::string id = virelo::DiscIdText(expected.discId);
  // The server's first answer (200) is the single match for the query. The second is the xmcd
  // entry for the read, where "Guest / Three" gives track 3 its own artist.
  cdtest::CddbFixtureServer server(
      {ServerStep(ServerStep::Answer, CddbBody({"200 jazz " + id + " Band / Record"})),
       ServerStep(ServerStep::Answer, CddbBody({"210 jazz " + id, "DTITLE=Band / Record", "TTITLE0=One", "TTITLE1=Two",
                                                "TTITLE2=Guest / Three", "."}))});
  virelo::CddbServer where;
  where.host = "127.0.0.1";
  where.port = server.port();
  virelo::AudioCd audio(cd, collection, where);

  std::atomic<int> done{0};
  // The callback runs when the background lookup ends and stores its result in done.
  ASSERT_EQ(audio.detectDisc([&](int result) { done = result; }), virelo::DiscChange::Arrived);
  EXPECT_EQ(audio.caption(), "Audio CD");
  EXPECT_EQ(audio.disc().discId, expected.discId);
  ASSERT_EQ(collection.songCount(), 3);
  EXPECT_STREQ(collection.songAt(0)->path, "Track 01");
  EXPECT_STREQ(collection.songAt(2)->path, "Track 03");
  EXPECT_EQ(std::int32_t{collection.songAt(1)->durationMs}, 3000);

  // Polls for up to 2000 × 5 ms, which is 10 seconds.
  for (int i = 0; i < 2000 && done == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(done, virelo::kLookupSucceeded);
  // The result is applied by this call on the test thread, not by the callback.
  audio.lookupFinished(done);
  EXPECT_EQ(audio.caption(), "Record");
  EXPECT_STREQ(collection.songAt(0)->path, "One");
  EXPECT_STREQ(collection.songAt(0)->artist, "Band");
  EXPECT_STREQ(collection.songAt(2)->artist, "Guest");
  // The lookup is expected to turn the "jazz" category into genre 8.
  EXPECT_EQ(std::int32_t{collection.songAt(2)->genre}, 8);

  // Detecting again with the same disc still in reports no change.
  EXPECT_EQ(audio.detectDisc(), virelo::DiscChange::None);
  ASSERT_TRUE(m.drive()->eject());
  EXPECT_EQ(audio.detectDisc(), virelo::DiscChange::Removed);
  EXPECT_EQ(collection.songCount(), 0);
  EXPECT_FALSE(audio.present());
}

}  // namespace
