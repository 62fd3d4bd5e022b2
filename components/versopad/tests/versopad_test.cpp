// Versopad: what it opens for the command lines the music manager gives,
// stamping lines with the play position, following a playing song, and
// saving in the machine's code page with CR LF line ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "components/versopad/lrc_stamp.h"
#include "components/versopad/versopad_command_line.h"
#include "components/versopad/versopad_window.h"
#include "platform/media/fake_backend.h"
#include "platform/win/interaction.h"

namespace {

namespace fs = std::filesystem;

// One QApplication shared by all tests, created on first use and never deleted. argc and argv are
// static because Qt keeps referring to them.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "versopad_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Reads raw bytes so that CR LF endings can be compared exactly.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Scratch {
  // Each test process gets its own folder under the temp directory; the folder and its contents
  // are removed when the Scratch goes out of scope.
  Scratch() : folder(fs::temp_directory_path() / ("versopad-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
  }
  ~Scratch() { fs::remove_all(folder); }
  fs::path folder;
};

TEST(VersopadCommandLine, TheLyricFileOrTheSongWithoutOne) {
  struct Case {
    std::vector<std::string> words;
    const char* lyricFile;
    const char* songFile;
  };
  for (const Case& c : {
           // Only the first word decides the mode. The song's words are joined back with single
           // spaces.
           Case{{"C:\\Music\\song.LRC"}, "C:\\Music\\song.LRC", ""},
           // The song's path comes unquoted: its spaces split it.
           Case{{"/Virelo", "C:\\My", "Music\\a", "song.mp3"}, "C:\\My Music\\a song.LRC", "C:\\My Music\\a song.mp3"},
           Case{{"/VIRELO", "C:\\v1.0\\song"}, "C:\\v1.0\\song.LRC", "C:\\v1.0\\song"},
           Case{{"/Virelo"}, "", ""},
           Case{{}, "", ""},
       }) {
    versopad::OpenRequest r = versopad::ReadCommandLine(c.words);
    EXPECT_EQ(r.lyricFile, c.lyricFile);
    EXPECT_EQ(r.songFile, c.songFile);
  }
}

TEST(VersopadStamp, TheLeadingTimeTagIsReplacedOrPutInFront) {
  struct Case {
    const char* line;
    std::int64_t ms;
    const char* stamped;
  };
  // An empty line at 6000000 ms shows minutes past 99. "[1:2" has no ']', so it stays as text
  // after the new tag.
  for (const Case& c : {Case{"hello", 12345, "[00:12.34]hello"}, Case{"[00:01.00]hello", 62000, "[01:02.00]hello"},
                        Case{"[00:10.00][00:40.00]Chorus", 5000, "[00:05.00][00:40.00]Chorus"},
                        Case{"[ar:Someone]", 0, "[00:00.00][ar:Someone]"}, Case{"", 6000000, "[100:00.00]"},
                        Case{"[1:2", 1000, "[00:01.00][1:2"}})
    EXPECT_EQ(versopad::StampLine(c.line, c.ms), c.stamped) << c.line;
}

TEST(VersopadWindow, StampsLinesWithThePositionAndSavesThemWithCrLf) {
  Application();
  Scratch scratch;
  fs::path lyrics = scratch.folder / "song.LRC";
  // The CR LF line ends in the file become bare line feeds in the editor.
  std::ofstream(lyrics, std::ios::binary) << "[ti:Song]\r\nfirst\r\nsecond\r\n";
  versopad::VersopadWindow window({lyrics.string(), ""});
  ASSERT_TRUE(window.load());
  EXPECT_EQ(window.editor()->toPlainText().toStdString(), "[ti:Song]\nfirst\nsecond\n");

  // Block 1 is "first". Each stamp moves on one line, so the second stamp lands on "second" and
  // leaves the cursor on block 3, the empty block after the final line feed.
  QTextCursor cursor(window.editor()->document()->findBlockByNumber(1));
  window.editor()->setTextCursor(cursor);
  // 1.5 s rounds to 1500 ms and gives "[00:01.50]".
  window.position()->setValue(1.5);
  window.stampCurrentLine();
  window.position()->setValue(3.25);
  window.stampCurrentLine();
  EXPECT_EQ(window.editor()->textCursor().blockNumber(), 3);
  ASSERT_TRUE(window.save());
  EXPECT_EQ(ReadAll(lyrics), "[ti:Song]\r\n[00:01.50]first\r\n[00:03.25]second\r\n");
  // The rename in save consumes the scratch file, so none is left behind.
  EXPECT_FALSE(fs::exists(scratch.folder / "song.LRC.versopad"));
}

TEST(VersopadWindow, ANewLyricFileForASongFollowsItsPlayPosition) {
  Application();
  Scratch scratch;
  fs::path song = scratch.folder / "song.mp3";
  media::FakeMediaBackend backend;
  backend.setDuration(song.string(), 30.0);
  media::ScopedMediaBackend selected(backend);

  versopad::VersopadWindow window(versopad::ReadCommandLine({"/Virelo", song.string()}));
  ASSERT_TRUE(window.load());
  // The lyric file does not exist yet, so loading succeeds with empty text.
  EXPECT_TRUE(window.editor()->toPlainText().isEmpty());
  window.editor()->insertPlainText("la la");
  window.playOrPause();
  ASSERT_TRUE(backend.playing().has_value());
  EXPECT_EQ(backend.playing()->state, media::FakePlayState::Running);
  backend.setPosition(7.5);
  // The window copies the position on a timer, so events are processed until the spin box shows
  // 7.5 or ten seconds have passed.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (window.position()->value() != 7.5 && std::chrono::steady_clock::now() < until)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(window.position()->value(), 7.5);
  window.playOrPause();
  EXPECT_EQ(backend.playing()->state, media::FakePlayState::Paused);

  QTextCursor cursor(window.editor()->document()->firstBlock());
  window.editor()->setTextCursor(cursor);
  window.stampCurrentLine();
  ASSERT_TRUE(window.save());
  EXPECT_EQ(ReadAll(scratch.folder / "song.LRC"), "[00:07.50]la la\r\n");
}

TEST(VersopadWindow, AFileThatCannotBeWrittenKeepsTheTextUnsaved) {
  Application();
  Scratch scratch;
  // The path lies in a missing folder: load finds no file and succeeds, but save cannot create the
  // scratch file.
  versopad::VersopadWindow window({(scratch.folder / "no such folder" / "song.LRC").string(), ""});
  ASSERT_TRUE(window.load());
  window.editor()->insertPlainText("[00:01.00]kept");
  // The scripted interaction answers the message boxes, and asked() records each one shown.
  auto people = std::make_shared<win::ScriptedInteraction>();
  win::SetInteraction(people);
  EXPECT_FALSE(window.save());
  EXPECT_TRUE(window.editor()->document()->isModified());
  ASSERT_EQ(people->asked().size(), 1u);
  EXPECT_NE(people->asked()[0].text.find("could not be saved"), std::string::npos);
  // Closing asks first; cancelled, the window stays with its text.
  people->queueAnswer(win::IDCANCEL);
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_EQ(people->asked().size(), 2u);
  // A fresh interaction is installed so that no queued answer or record carries over from this
  // test.
  win::SetInteraction(std::make_shared<win::ScriptedInteraction>());
}

}  // namespace
