// kl570 vcd and cd as a user runs them: a made disc in a virtual drive,
// its table and disc ID, names from a loopback freedb server, and rips
// into the library.
#include <gtest/gtest.h>

#include <filesystem>

#include "music/cd/tests/support/cddb_fixture_server.h"
#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using cdtest::CddbBody;
using cdtest::ServerStep;
using kl570_test::CommandRun;
using kl570_test::JsonValues;

// Each test gets a fresh temporary machine set up as XP. It holds a made three-track disc of 2, 3
// and 1 seconds, inserted as drive F, with jitter set to 300. TearDown removes the whole temporary
// folder, disc included.
class CdCommands : public ::testing::Test {
 protected:
  fs::path folder;
  // Every command runs against the fixture's machine through --machine, with the path
  // single-quoted for the shell.
  std::string tool() const { return std::string(KL570_TOOL) + " --machine '" + folder.string() + "' "; }
  CommandRun run(const std::string& words) { return kl570_test::Run(tool() + words); }
  void SetUp() override {
    // mkdtemp fills in the X's in place, so base must be a writable array and not a literal
    // pointer.
    char base[] = "/tmp/kl570-cd-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    folder = fs::path(base) / "machine";
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init '" + folder.string() + "' --os xp").status, 0);
    CommandRun disc = run("vcd make-disc '" + (folder.parent_path() / "disc").string() + "' --tracks 3 --seconds 2,3,1");
    ASSERT_EQ(disc.status, 0) << disc.out;
    CommandRun add = run("vcd add '" + (folder.parent_path() / "disc" / "disc.ini").string() + "' --letter F");
    ASSERT_EQ(add.status, 0) << add.out;
    ASSERT_EQ(run("vcd set jitter 300").status, 0);
  }
  void TearDown() override { fs::remove_all(folder.parent_path()); }
  // Maps a path on the machine's C: drive to the host; for example, CD/Record/One.MP3 lies under
  // folder/drives/C.
  fs::path host(const std::string& relative) const { return folder / "drives" / "C" / relative; }
};

TEST_F(CdCommands, TheDriveItsTableAndItsDiscId) {
  CommandRun drives = run("cd drives --json");
  ASSERT_EQ(drives.status, 0) << drives.out;
  EXPECT_EQ(JsonValues(drives.out, "name"), std::vector<std::string>{"KL570VRTCD-ROM DRIVE"});
  EXPECT_EQ(JsonValues(drives.out, "state"), std::vector<std::string>{"disc"});
  CommandRun toc = run("cd toc --json");
  ASSERT_EQ(toc.status, 0) << toc.out;
  // At 75 frames a second the tracks of 2, 3 and 1 seconds start at 0, 150 and 375, and the
  // lead-out falls at 450.
  EXPECT_EQ(JsonValues(toc.out, "start"), (std::vector<std::string>{"0", "150", "375"}));
  EXPECT_EQ(JsonValues(toc.out, "leadOut"), std::vector<std::string>{"450"});
  CommandRun id = run("cd discid");
  ASSERT_EQ(id.status, 0) << id.out;
  // The query line adds 150 frames to each start (150, 300, 525). The 8 seconds come from
  // (450+150)/75.
  EXPECT_EQ(id.out, "0d000603\n8 seconds\ncddb query 0d000603 3 150 300 525 8\n");

  // Once the tray is open, reading the table fails with status 1. An unknown vcd setting is a
  // usage error, status 2.
  ASSERT_EQ(run("vcd eject").status, 0);
  CommandRun open = run("cd toc");
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.out.find("the tray is open"), std::string::npos) << open.out;
  EXPECT_EQ(run("vcd set wobble 1").status, 2);
}

TEST_F(CdCommands, RipToMp3WithFreedbNamesIntoTheLibraryAndAList) {
  std::string id = "0d000603";
  // The server answers two requests in order: the query's match, then the read carrying the album
  // and the three track titles.
  cdtest::CddbFixtureServer server(
      {ServerStep(ServerStep::Answer, CddbBody({"200 rock " + id + " Band / Record"})),
       ServerStep(ServerStep::Answer, CddbBody({"210 rock " + id, "DTITLE=Band / Record", "TTITLE0=One", "TTITLE1=Two",
                                                "TTITLE2=Three", "."}))});
  CommandRun rip = run("cd rip --mp3 --bitrate 128 --library --list --lookup --server 127.0.0.1:" +
                       std::to_string(server.port()));
  ASSERT_EQ(rip.status, 0) << rip.out;
  // The jitter of 300 set in SetUp still leaves this rip with no jitter errors.
  EXPECT_NE(rip.out.find("0 jitter errors"), std::string::npos) << rip.out;
  EXPECT_NE(rip.out.find("3 added to the library and the list Record"), std::string::npos) << rip.out;
  fs::path one = host("CD/Record/One.MP3");
  ASSERT_TRUE(fs::exists(one));
  CommandRun probe = kl570_test::Run("ffprobe -v error -show_entries stream=bit_rate:format_tags=title,artist,album "
                                     "-of default=nw=1 '" + one.string() + "'");
  EXPECT_NE(probe.out.find("bit_rate=128000"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("TAG:title=One"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("TAG:artist=Band"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("TAG:album=Record"), std::string::npos) << probe.out;
  CommandRun library = run("library show --json");
  // JSON escapes each backslash, so one path separator shows as two in the output and as four in
  // this C++ literal.
  EXPECT_EQ(JsonValues(library.out, "path"),
            (std::vector<std::string>{"C:\\\\CD\\\\Record\\\\One.MP3", "C:\\\\CD\\\\Record\\\\Two.MP3",
                                      "C:\\\\CD\\\\Record\\\\Three.MP3"}));
  EXPECT_NE(library.out.find("\"Record\""), std::string::npos) << "the list named after the album";
}

TEST_F(CdCommands, AReadErrorIsCountedAndAWavRipNeedsNoLibrary) {
  ASSERT_EQ(run("vcd set read-errors 180").status, 0);
  // Only track 2 is ripped, into C:\Rips under the album name given, with no library involved.
  CommandRun rip = run("cd rip --wav --tracks 2 --folder 'C:\\Rips' --album Mine");
  ASSERT_EQ(rip.status, 0) << rip.out;
  EXPECT_NE(rip.out.find("1 jitter error\n"), std::string::npos) << rip.out;
  EXPECT_TRUE(fs::exists(host("Rips/Mine/Track 02.WAV")));
  // --wav together with --library is a usage error, status 2. Track 7 does not exist on the
  // three-track disc, so that rip fails with status 1.
  EXPECT_EQ(run("cd rip --wav --library").status, 2);
  EXPECT_EQ(run("cd rip --mp3 --tracks 7").status, 1);
}

}  // namespace
