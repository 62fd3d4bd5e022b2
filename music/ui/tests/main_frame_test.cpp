/*
 * Tests of the main frame, each driving one started window through key clicks, commands, window
 * messages and device events, then checking its mode, views, timers and what it stored. Every test
 * builds the application object and a KitMachine before its VireloApp, and reaches the frame
 * through start(). Window modes and placements are read back through ReadPlacement and ReadXData
 * after a switch or a close. Device arrivals, removals and file changes are made with
 * machine.kl570 calls, and the tests wait on the tree's top-level node count with
 * uitest::WaitUntil.
 */
#include "music/ui/c_main_frame.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <filesystem>

#include "music/core/settings_store.h"
#include "music/ui/c_list_view.h"
#include "music/ui/c_player_view.h"
#include "music/ui/song_list.h"
#include "music/ui/tests/kit_machine.h"
#include "music/ui/virelo_startup.h"
#include "platform/ui/device_change_watcher.h"
#include "platform/ui/top_level_window.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/system.h"
#include "platform/win/window_directory.h"

namespace {

using namespace virelo;

// Long enough for any machine; each wait ends as soon as its condition holds.
constexpr int kWaitMs = 15000;

// Returns whatever StartVirelo gives, so a failed start comes back empty and each test stops at
// its ASSERT_TRUE(frame) before touching the window.
std::unique_ptr<CMainFrame> start(VireloApp& app, const std::string& commandLine = {}) {
  auto frame = StartVirelo(app, commandLine);
  if (frame) {
    // Accelerators reach the active window only.
    QApplication::setActiveWindow(frame.get());
    // Both the application's active window and the frame's own activation are set, so
    // QTest::keyClick in later tests lands where the accelerator table is looked up.
    frame->activateWindow();
  }
  return frame;
}

// Reads column 0 of each top-level node of the library tree. Tests use the count: 1 while only the
// PC library is shown, 2 once a player or CD node is added, 3 with both.
std::vector<std::string> topLevelCaptions(LibraryTree& tree) {
  std::vector<std::string> captions;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) captions.push_back(tree.topLevelItem(i)->text(0).toStdString());
  return captions;
}

TEST(MainFrame, StartsInTheLibraryWindowWithTheAllSongsNodeSelected) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->windowMode(), kLibraryWindowMode);
  EXPECT_EQ(frame->windowTitle(), "Virelo List");
  // Looking the caption up with FindWindowA gives back the frame's own handle, so the title is the
  // one the window system holds, not only the Qt property.
  EXPECT_EQ(win::FindWindowA(nullptr, "Virelo List"), frame->hwnd());
  ASSERT_TRUE(frame->libraryView());
  ASSERT_TRUE(frame->playerView()) << "both views exist after start-up";
  LibraryTree& tree = frame->libraryView()->tree();
  EXPECT_EQ(tree.selectedNodeRole(), NodeRole::PcAllSongs);
  // With no songs in the library the status line shows all zero totals in this exact spacing.
  EXPECT_EQ(frame->libraryView()->statusText().toStdString(), "0 songs    Time: 00:00    Size: 0.00 MB");
  // The rounded corners are cut off the window.
  QRegion shape = frame->windowRegion();
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  // A point at the centre must stay inside, so the region is not empty or cut away beyond the
  // corners.
  EXPECT_TRUE(shape.contains(QPoint(frame->width() / 2, frame->height() / 2)));
  // Tooltips come from the language file; the maximise button says what it does.
  EXPECT_EQ(frame->libraryView()->control(kPlayPauseCommand)->toolTip(), "Play/Pause");
  EXPECT_EQ(frame->libraryView()->control(kMaximiseCommand)->toolTip(), "Maximize");
  frame->showMaximized();
  // The same control's tooltip switches once the window is maximised.
  EXPECT_EQ(frame->libraryView()->control(kMaximiseCommand)->toolTip(), "Restore");
  // The size grip is hidden while maximised.
  EXPECT_FALSE(frame->libraryView()->control(kSizeGripId)->isVisible());
}

TEST(MainFrame, CtrlZSwitchesToTheMiniPlayerAndBack) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  // A known geometry lets the LIST placement written at the switch be checked: left 50, right 50 +
  // 700 = 750.
  frame->setGeometry(50, 60, 700, 500);
  QTest::keyClick(frame.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(frame->windowMode(), kMiniPlayerMode);
  EXPECT_EQ(frame->windowTitle(), "Virelo Player");
  EXPECT_EQ(frame->size(), QSize(315, 64));
  // The first time, with no PLAYER placement, in the centre of the screen.
  QRect screen = frame->screen()->geometry();
  // The expected centre is a 315x64 rectangle moved by the screen centre less (157, 31), which is
  // 315 / 2 rounded down and 64 / 2.
  EXPECT_EQ(frame->geometry().center(), QRect(QPoint(0, 0), QSize(315, 64)).translated(
                                                screen.center() - QPoint(157, 31)).center());
  EXPECT_TRUE(frame->playerView()->isVisible());
  EXPECT_FALSE(frame->libraryView()->isVisible());
  // Leaving the library window writes its placement to the LIST slot.
  auto list = ReadPlacement(PlacementSlot::List);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->rcNormalPosition.left, 50);
  EXPECT_EQ(list->rcNormalPosition.right, 750);

  // The second Ctrl+Z gives back the exact library geometry and writes the mini player's placement
  // to the PLAYER slot: 315 wide, 64 high, shown normal.
  QTest::keyClick(frame.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(frame->windowMode(), kLibraryWindowMode);
  EXPECT_EQ(frame->geometry(), QRect(50, 60, 700, 500));
  auto player = ReadPlacement(PlacementSlot::Player);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->rcNormalPosition.right - player->rcNormalPosition.left, 315);
  EXPECT_EQ(player->rcNormalPosition.bottom - player->rcNormalPosition.top, 64);
  EXPECT_EQ(player->showCmd, static_cast<win::UINT>(win::SW_SHOWNORMAL));
}

TEST(MainFrame, AMaximisedLibraryWindowComesBackMaximised) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  frame->showMaximized();
  frame->SwitchWindowMode(kMiniPlayerMode);
  // The mini player is never shown maximised.
  EXPECT_FALSE(frame->isMaximized());
  frame->SwitchWindowMode(kLibraryWindowMode);
  // The maximised state from before the switch is put back on return.
  EXPECT_TRUE(frame->isMaximized());
}

TEST(MainFrame, ShutDownStoresSettingsAndPlacementAndTheNextStartUsesThem) {
  uitest::Application();
  uitest::KitMachine machine;
  {
    VireloApp app;
    auto frame = start(app);
    ASSERT_TRUE(frame);
    // Shuffle once turns it on; repeat twice gives repeat mode 2; two volume steps give the stored
    // 10.
    frame->onCommand(kShuffleCommand);
    frame->onCommand(kRepeatCommand);
    frame->onCommand(kRepeatCommand);
    frame->onCommand(kVolumeUpCommand);
    frame->onCommand(kVolumeUpCommand);
    frame->SwitchWindowMode(kMiniPlayerMode);
    frame->move(100, 120);
    frame->close();
  }
  // Stored windowMode 1 stands for the mini player, matched by the mode the second start shows.
  auto stored = ReadXData();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->windowMode, 1u);
  EXPECT_EQ(stored->volumeStep, 10u);
  EXPECT_EQ(stored->repeatMode, 2u);
  EXPECT_EQ(stored->shuffle, 1u);
  // A second app on the same machine must read back every value, the mini player's position
  // included.
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->windowMode(), kMiniPlayerMode);
  EXPECT_EQ(frame->geometry().topLeft(), QPoint(100, 120));
  EXPECT_EQ(frame->libraryView()->repeatMode(), 2);
  EXPECT_TRUE(frame->libraryView()->shuffle());
  EXPECT_EQ(frame->playerView()->volumeLevel(), 10);
}

TEST(MainFrame, MinimisedAtCloseComesBackRestored) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  frame->showMinimized();
  frame->close();
  auto list = ReadPlacement(PlacementSlot::List);
  ASSERT_TRUE(list);
  // A window minimised at close is stored as SW_RESTORE, so the next start does not come up
  // minimised.
  EXPECT_EQ(list->showCmd, static_cast<win::UINT>(win::SW_RESTORE));
}

TEST(MainFrame, APlacementOffEveryScreenComesBackOnScreen) {
  uitest::Application();
  uitest::KitMachine machine;
  // Length 44, no flags, shown normal, min and max positions of -1, and a 640x480 normal rectangle
  // at 30000,30000, far outside any screen.
  win::WINDOWPLACEMENT lost{44, 0, win::SW_SHOWNORMAL, {-1, -1}, {-1, -1}, {30000, 30000, 30640, 30480}};
  ASSERT_TRUE(WritePlacement(PlacementSlot::List, lost));
  // A default XData record is written so the start reads this placement rather than a first-run
  // layout.
  ASSERT_TRUE(WriteXData(XData{}));
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  // The window is moved to meet the available area of its screen while keeping the stored 640x480
  // size.
  EXPECT_TRUE(frame->screen()->availableGeometry().intersects(frame->geometry())) << frame->geometry().x();
  EXPECT_EQ(frame->size(), QSize(640, 480));
}

TEST(MainFrame, RunVireloAgentIsGreyedWhileAnAgentWindowExists) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->commandEnabled(kRunAgentCommand));
  {
    QWidget agentWidget;
    // Only while a top-level window captioned "Virelo Agent" exists is the command greyed. Its
    // destruction at the end of the scope enables it again.
    ui::TopLevelWindow agent(&agentWidget, "Virelo Agent", "Virelo Agent", {});
    EXPECT_FALSE(frame->commandEnabled(kRunAgentCommand));
  }
  EXPECT_TRUE(frame->commandEnabled(kRunAgentCommand));
}

TEST(MainFrame, APlayerAppearsAfterTheDetectionDelayAndGoesAtOnce) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  LibraryTree& tree = frame->libraryView()->tree();
  // The detection of the start is done.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !frame->timers().running(kDetectionTimer); }, kWaitMs));
  // Before any device is plugged, only the PC library node is there.
  ASSERT_EQ(topLevelCaptions(tree).size(), 1u);

  // The tick count is taken before the plug so the 800 ms delay is measured from the arrival.
  win::DWORD plugged = win::GetTickCount();
  ASSERT_EQ(machine.kl570("vplayer add --kind disk --letter E"), 0);
  // The arrival starts timer 1978; the player comes when it fires, 800 ms
  // of the machine's clock after the arrival.
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return frame->timers().running(kDetectionTimer) || topLevelCaptions(tree).size() == 2; }, kWaitMs));
  bool ok = uitest::WaitUntil([&] { return topLevelCaptions(tree).size() == 2; }, kWaitMs);
  ASSERT_TRUE(ok);
  EXPECT_GE(win::GetTickCount() - plugged, 800u);
  EXPECT_FALSE(frame->timers().running(kDetectionTimer));
  EXPECT_TRUE(tree.playerDevice().present);
  // Selecting the player's root switches the status line to its "Total:" form.
  tree.selectTreeItem(tree.playerCollection().rootItem());
  EXPECT_EQ(tree.selectedNodeRole(), NodeRole::PlayerRoot);
  EXPECT_EQ(frame->libraryView()->statusText().left(6), "Total:");

  ASSERT_EQ(machine.kl570("vplayer unplug"), 0);
  // The removal is handled as it arrives, with no timer in between.
  ASSERT_TRUE(uitest::WaitUntil([&] { return topLevelCaptions(tree).size() == 1; }, kWaitMs));
  EXPECT_FALSE(tree.playerDevice().present);
  // The message is read only when the selection still points into the player collection.
  EXPECT_NE(tree.collectionOf(tree.selectedTreeItem()), &tree.playerCollection())
      << "the selection moves off the vanished player";
  EXPECT_NE(frame->libraryView()->statusText().left(6), "Total:");
}

TEST(MainFrame, OpenRequestsThroughCopyData) {
  uitest::Application();
  uitest::KitMachine machine;
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\a b.mp3' --seconds 1 --title Song"), 0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\c.mp3' --seconds 1"), 0);
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  MusicCollection& pc = frame->libraryView()->tree().pcLibrary();
  // Sends one WM_COPYDATA with the bytes, their exact length and a tag, defaulting to
  // kCommandLineCopyData. SendMessageA returns only after the frame has handled it.
  auto send = [&](const std::string& bytes, std::uintptr_t tag = kCommandLineCopyData) {
    win::COPYDATASTRUCT copy{tag, static_cast<win::DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
    return win::SendMessageA(frame->hwnd(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&copy));
  };
  // Each case holds the bytes sent and the PC library's song count expected after it. Counts carry
  // over from case to case, so their order matters.
  struct Case {
    std::string bytes;
    int songsAfter;
  } cases[] = {
      {std::string("/play \"C:\\Music\\a b.mp3\"", 25), 0},
      {std::string("/open \"C:\\Music\\a b.wav\"\0", 26), 0},
      {std::string("/open \"C:\\Music\\missing.mp3\"\0", 30), 0},
      {std::string("/open \"C:\\Music\\a b.mp3\"\0", 26), 1},
      {std::string("/OPEN \"C:\\Music\\a b.mp3\"\0", 26), 1},  // already there
      {std::string("/open C:\\Music\\c.mp3"), 2},               // no NUL: the sent length ends it
      {std::string("\x01\xff\x00/open", 8), 2},
  };
  // The expected count is checked after every single message, so a case that wrongly adds or drops
  // a song shows up at that case.
  for (const Case& c : cases) {
    send(c.bytes);
    EXPECT_EQ(pc.songCount(), c.songsAfter) << c.bytes;
  }
  // The song opened last plays.
  ASSERT_NE(frame->playback().currentSong(), nullptr);
  EXPECT_NE(std::string(frame->playback().currentSong()->path).find("c.mp3"), std::string::npos);
  // Playing shows the pause look on the play button, and the song timer runs.
  EXPECT_EQ(frame->playback().playLook(), PlayLook::Pause);
  EXPECT_TRUE(frame->timers().running(kSongTimerId));
  EXPECT_EQ(send(std::string("/open C:\\Music\\c.mp3"), 42), 0) << "another tag is not an open request";
  // Opening through WM_COPYDATA leaves the tree and the song list on the PC library's All Songs.
  EXPECT_EQ(frame->libraryView()->tree().selectedNodeRole(), NodeRole::PcAllSongs);
  EXPECT_EQ(frame->libraryView()->shownGroup(), &pc.allSongs());
}

// A player pulled out while one of its songs plays: playback stops before
// its branch goes, and the window goes on.
TEST(MainFrame, ASongPlayingStopsWhenItsPlayerIsPulledOut) {
  uitest::Application();
  uitest::KitMachine machine;
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\one.mp3' --seconds 30"), 0);
  ASSERT_EQ(machine.kl570("library add 'C:\\Music'"), 0);
  ASSERT_EQ(machine.kl570("vplayer add --kind disk --letter E"), 0);
  // The machine is set up before start, so the player's All Songs already has a song to play.
  ASSERT_EQ(machine.kl570("player download --all --yes"), 0);
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  LibraryTree& tree = frame->libraryView()->tree();
  ASSERT_TRUE(uitest::WaitUntil([&] { return topLevelCaptions(tree).size() == 2; }, kWaitMs));
  tree.selectTreeItem(tree.playerCollection().allSongsItem());
  ASSERT_EQ(tree.selectedNodeRole(), NodeRole::PlayerAllSongs);
  // Play/Pause is enabled because the selected player group has songs.
  ASSERT_TRUE(frame->commandEnabled(kPlayPauseCommand));
  frame->onCommand(kPlayPauseCommand);
  ASSERT_NE(frame->playback().currentSong(), nullptr);
  EXPECT_EQ(frame->playback().playingGroup(), &tree.playerCollection().allSongs());

  ASSERT_EQ(machine.kl570("vplayer unplug"), 0);
  ASSERT_TRUE(uitest::WaitUntil([&] { return topLevelCaptions(tree).size() == 1; }, kWaitMs));
  // After the unplug nothing is current, the song timer is stopped and the playing group is no
  // longer the player's.
  EXPECT_EQ(frame->playback().currentSong(), nullptr);
  EXPECT_FALSE(frame->timers().running(kSongTimerId));
  EXPECT_NE(frame->playback().playingGroup(), &tree.playerCollection().allSongs());
  // Play/Pause is sent once more with no current song and no player, and the frame must take it.
  frame->onCommand(kPlayPauseCommand);
}

// A command id sent by playTheCd, which checks that it is enabled first.
constexpr int kPlayMusicCommand = 32799;

// A removal asked for before it happens (WM_DEVICECHANGE,
// DBT_DEVICEQUERYREMOVE): a CD track playing stops so that the disc can go;
// a song of the PC library plays on. `kl570 vcd eject` asks every window
// while the disc is still in, then opens the tray.
TEST(MainFrame, AnEjectAskedForStopsTheCdTrackBeforeTheDiscGoes) {
  uitest::Application();
  uitest::KitMachine machine;
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\one.mp3' --seconds 30"), 0);
  ASSERT_EQ(machine.kl570("library add 'C:\\Music'"), 0);
  std::string disc = machine.folder() + "/disc";
  ASSERT_EQ(machine.kl570("vcd make-disc '" + disc + "' --tracks 2 --seconds 30"), 0);
  ASSERT_EQ(machine.kl570("vcd add '" + disc + "/disc.ini' --letter F"), 0);
  VireloApp app;
  // No freedb server to ask: the lookup fails at once on this computer.
  std::string config = app.programFolder() + "config.ini";
  win::WritePrivateProfileStringA("FREEDB", "SERVER", "127.0.0.1", config.c_str());
  win::WritePrivateProfileStringA("FREEDB", "PORT", "9", config.c_str());
  auto frame = start(app);
  ASSERT_TRUE(frame);
  LibraryTree& tree = frame->libraryView()->tree();
  ASSERT_TRUE(uitest::WaitUntil([&] { return topLevelCaptions(tree).size() == 2; }, kWaitMs));
  // Asks the frame as the window system asks before a removal. A result of 1 grants the removal.
  auto queryRemove = [&] { return win::SendMessageA(frame->hwnd(), win::WM_DEVICECHANGE, win::DBT_DEVICEQUERYREMOVE, 0); };

  tree.selectTreeItem(tree.pcLibrary().allSongsItem());
  frame->onCommand(kPlayPauseCommand);
  ASSERT_NE(frame->playback().currentSong(), nullptr);
  EXPECT_EQ(queryRemove(), 1);
  // A query with only a PC song playing must not stop it.
  EXPECT_NE(frame->playback().currentSong(), nullptr) << "the PC library's song goes on";

  // Selects the CD root and only its first track, then plays it. Returns true only if a song is
  // current and its group belongs to the audio CD.
  auto playTheCd = [&] {
    tree.selectTreeItem(tree.cdCollection().rootItem());
    SongList& songs = frame->libraryView()->songList();
    songs.clearSelection();
    songs.selectionModel()->select(songs.songs().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!frame->commandEnabled(kPlayMusicCommand)) return false;
    frame->onCommand(kPlayMusicCommand);
    return frame->playback().currentSong() != nullptr &&
           frame->playback().playingGroup()->ownerKind() == CollectionKind::AudioCd;
  };
  ASSERT_TRUE(playTheCd());
  EXPECT_EQ(queryRemove(), 1);
  EXPECT_EQ(frame->playback().currentSong(), nullptr);
  EXPECT_FALSE(frame->timers().running(kSongTimerId));
  // The query stops the CD track and its timer, but the CD node stays until the disc really goes.
  EXPECT_EQ(topLevelCaptions(tree).size(), 2u) << "asked, not gone: the disc stays in the tree";

  // Another window of the machine sees the question while the disc is in.
  ASSERT_TRUE(playTheCd());
  std::vector<bool> discInWhenAsked;
  QWidget probeWidget;
  // The probe records, for each removal query, whether any simulated device state begins with
  // "disc ". It returns 1 to grant.
  ui::TopLevelWindow probe(&probeWidget, "Probe", "Probe", [&](win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (message == win::WM_DEVICECHANGE && wParam == win::DBT_DEVICEQUERYREMOVE) {
      bool discIn = false;
      for (const auto& [folder, state] : ui::SimulatedDevicePresence()) discIn |= state.rfind("disc ", 0) == 0;
      discInWhenAsked.push_back(discIn);
    }
    return win::LRESULT{1};
  });
  ASSERT_EQ(machine.kl570("vcd eject"), 0);
  // Exactly one query reached the probe, and the disc was still in when it came.
  EXPECT_EQ(discInWhenAsked, std::vector<bool>{true});
  EXPECT_EQ(frame->playback().currentSong(), nullptr);
  // Only after the tray opens does the CD node leave the tree.
  ASSERT_TRUE(uitest::WaitUntil([&] { return topLevelCaptions(tree).size() == 1; }, kWaitMs));
}

TEST(MainFrame, RefreshDropsSongsWhoseFilesAreGone) {
  uitest::Application();
  uitest::KitMachine machine;
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\one.mp3' --seconds 1"), 0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\two.mp3' --seconds 1"), 0);
  ASSERT_EQ(machine.kl570("library add 'C:\\Music'"), 0);
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  MusicCollection& pc = frame->libraryView()->tree().pcLibrary();
  ASSERT_EQ(pc.songCount(), 2);
  // The file is removed on the host side behind the machine path, so the library still lists it
  // until the refresh.
  std::filesystem::remove(machine.hostPath("C:\\Music\\one.mp3"));
  frame->onCommand(kRefreshCommand);
  ASSERT_EQ(pc.songCount(), 1);
  EXPECT_NE(std::string(pc.songAt(0)->path).find("two.mp3"), std::string::npos);
  // The refresh starts the detection timer again and leaves one song in the status line.
  EXPECT_TRUE(frame->timers().running(kDetectionTimer));
  EXPECT_EQ(frame->libraryView()->statusText().left(7), "1 songs");
}

TEST(MainFrame, CommandsWithoutTheirWindowsYetStayDisabled) {
  uitest::Application();
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  // The CD extraction and the ID3 editor are dialogs of their own, too.
  for (int id : {kSettingsCommand, kPlayerInformationCommand, kAboutCommand, kUpdateCommand, 32796, 32797, 32800,
                 32801, 32807})
    EXPECT_FALSE(frame->commandEnabled(id)) << id;
  for (int id : {kPlayPauseCommand, kPreviousCommand, kNextCommand})
    EXPECT_FALSE(frame->commandEnabled(id)) << id << ": the library is empty, nothing can play";
  // These need no songs and no dialog, so they are enabled on an empty library.
  for (int id : {kVolumeUpCommand, kSwitchModeCommand, kRefreshCommand, kHelpCommand, kExitCommand, kAddCommand})
    EXPECT_TRUE(frame->commandEnabled(id)) << id;
}

}  // namespace
