// A person's first session with the music manager, with the mouse alone:
// a folder of songs added, a list made and filled by dragging songs onto
// it, the list downloaded to a HARDDISK player, a song played with its
// lyrics, the mini player and back, and a track of an audio CD that the
// freedb server names. Every step is a click, a double click, a drag or a
// right click with a choice in its menu, delivered to the window as the
// window system delivers it; the folder picker's answer stands for the
// clicks in the picker. Each step checks what the window shows and what is
// on disk.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "music/cd/tests/support/cddb_fixture_server.h"
#include "music/core/list_file.h"
#include "music/core/music_collection_text.h"
#include "music/ui/c_list_view.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/c_player_view.h"
#include "music/ui/refresh_command.h"
#include "music/ui/song_display.h"
#include "music/ui/song_list.h"
#include "music/ui/tests/kit_machine.h"
#include "music/ui/tests/song_list_cells.h"
#include "music/ui/virelo_startup.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/profile.h"
#include "platform/win/system.h"

namespace {

using namespace virelo;

constexpr int kWaitMs = 15000;

// Mouse events go into the top-level window that holds the widget, at the
// widget's point, as the window system sends them.
QWindow* windowAt(QWidget* widget, QPoint& at) {
  QWidget* top = widget->window();
  at = widget->mapTo(top, at);
  return top->windowHandle();
}

void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QWindow* window = windowAt(widget, at);
  QTest::mouseClick(window, button, {}, at);
  QCoreApplication::processEvents();
}

void doubleClick(QWidget* widget, QPoint at) {
  QWindow* window = windowAt(widget, at);
  QTest::mouseDClick(window, Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
}

void clickButton(QWidget* button) { click(button, button->rect().center()); }

QPoint centreOf(LibraryTree& tree, TreeItem item) {
  return tree.visualItemRect(reinterpret_cast<QTreeWidgetItem*>(item)).center();
}

// Opens the branches above the node by clicking their arrows.
void showNode(LibraryTree& tree, TreeItem item) {
  std::vector<TreeItem> above;
  for (TreeItem p = tree.parentOf(item); p != kNoTreeItem; p = tree.parentOf(p)) above.insert(above.begin(), p);
  for (TreeItem p : above) {
    if (tree.isExpanded(p)) continue;
    QRect row = tree.visualItemRect(reinterpret_cast<QTreeWidgetItem*>(p));
    click(tree.viewport(), QPoint(row.left() - tree.indentation() / 2, row.center().y()));
  }
}

void clickNode(LibraryTree& tree, TreeItem item) {
  showNode(tree, item);
  click(tree.viewport(), centreOf(tree, item));
}

// A right click on the node, then a click on the command in its menu.
testing::AssertionResult chooseFromNode(LibraryTree& tree, TreeItem item, int command) {
  showNode(tree, item);
  click(tree.viewport(), centreOf(tree, item), Qt::RightButton);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return testing::AssertionFailure() << "no menu opened on " << tree.captionOf(item);
  if (tree.selectedTreeItem() != item) return testing::AssertionFailure() << "the right click did not select the node";
  for (QAction* action : menu->actions()) {
    if (action->data().toInt() != command) continue;
    if (!action->isEnabled()) return testing::AssertionFailure() << command << " is greyed";
    click(menu, menu->actionGeometry(action).center());
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << command << " is not in the menu of " << tree.captionOf(item);
}

QPoint rowCentre(SongList& list, int row) { return list.visualRect(list.songs().index(row, 0)).center(); }

int rowOf(SongList& list, const std::string& name) {
  for (int r = 0; r < list.songs().rowCount(); ++r)
    if (list.songs().data(list.songs().index(r, 0), Qt::DisplayRole).toString().toStdString() == name) return r;
  return -1;
}

// How far the text of a row's name cell stands out from the cell's
// background: the largest difference in grey (0 to 255) between a pixel and
// the colour most of the cell has.
int textContrast(SongList& list, int row) {
  QRect cell = list.visualRect(list.songs().index(row, 0)).adjusted(list.iconSize().width() + 6, 1, -2, -2);
  QImage picture = list.viewport()->grab(cell).toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
  QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int most = 0;
  for (const auto& [colour, count] : counts) most = std::max(most, std::abs(qGray(colour) - qGray(background)));
  return most;
}

// A song's row pressed and dragged out of the list, then what the window
// system does with the drag (the offscreen platform carries none between
// widgets): it enters the tree, moves over the node and is dropped there.
// Whether the tree took it.
bool dragSongOnto(SongList& list, int row, LibraryTree& tree, TreeItem item) {
  int started = 0;
  auto counting = QObject::connect(&list, &SongList::dragStarting, [&] { ++started; });
  QPoint at = rowCentre(list, row);
  QWindow* window = windowAt(list.viewport(), at);
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QTest::mouseMove(window, at + QPoint(4, 0));
  QTest::mouseMove(window, at + QPoint(40, 0));
  QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(40, 0));
  QObject::disconnect(counting);
  if (started != 1) return false;
  QMimeData songs;
  songs.setData(kSongDragMimeType, QByteArray());
  showNode(tree, item);
  QPoint over = centreOf(tree, item);
  QDragEnterEvent enter(over, Qt::CopyAction, &songs, Qt::LeftButton, {});
  QApplication::sendEvent(tree.viewport(), &enter);
  QDragMoveEvent move(over, Qt::CopyAction, &songs, Qt::LeftButton, {});
  QApplication::sendEvent(tree.viewport(), &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(over, Qt::CopyAction, &songs, Qt::LeftButton, {});
  QApplication::sendEvent(tree.viewport(), &drop);
  return drop.isAccepted();
}

// A file's bytes as the machine reads them (the player's disk is an image,
// not a host folder); empty when it cannot be read.
std::string bytesOf(const std::string& windowsPath) {
  win::HANDLE file = win::CreateFileA(windowsPath.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                      win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return {};
  std::string bytes(win::GetFileSize(file, nullptr), '\0');
  win::DWORD got = 0;
  bool ok = bytes.empty() || win::ReadFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &got, nullptr);
  win::CloseHandle(file);
  return ok && got == bytes.size() ? bytes : std::string();
}

// The lyric file's lines and when each begins, in ms of the song.
struct LyricCue {
  std::int64_t atMs;
  const char* line;
};
constexpr LyricCue kCues[] = {{0, "First light on the water"}, {1500, "Boats leave the harbour"},
                              {3000, "Gulls follow them home"}};

const char* cueAt(std::int64_t positionMs) {
  const char* line = kCues[0].line;
  for (const LyricCue& cue : kCues)
    if (positionMs >= cue.atMs) line = cue.line;
  return line;
}

// Near a cue the line may be either: the position is read once per redraw.
bool nearACue(std::int64_t positionMs) {
  for (const LyricCue& cue : kCues)
    if (cue.atMs > 0 && std::llabs(positionMs - cue.atMs) < 120) return true;
  return false;
}

TEST(MouseWalkthrough, AFirstSessionWithTheMouseAlone) {
  uitest::Application();
  uitest::KitMachine machine;
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Songs\\dawn.mp3' --seconds 6 --title Dawn --artist Mara --album Tides"), 0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Songs\\noon.mp3' --seconds 2 --title Noon --artist Mara --album Tides"), 0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Songs\\dusk.mp3' --seconds 2 --title Dusk --artist Olen --album Tides"), 0);
  {
    std::ofstream lyrics(machine.hostPath("C:\\Songs\\dawn.LRC"), std::ios::binary);
    for (const LyricCue& cue : kCues) {
      char tag[16];
      std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", static_cast<int>(cue.atMs / 60000),
                    static_cast<int>(cue.atMs / 1000 % 60), static_cast<int>(cue.atMs % 1000 / 10));
      lyrics << tag << cue.line << "\r\n";
    }
  }
  ASSERT_EQ(machine.kl570("vplayer add --kind disk --letter E"), 0);
  std::string id = machine.addAudioCd("20,20,20");
  ASSERT_EQ(id.size(), 8u) << id;
  cdtest::CddbFixtureServer freedb({
      cdtest::ServerStep(cdtest::ServerStep::Answer,
                         cdtest::CddbBody({"200 folk " + id + " Harbour Band / Night Crossing"})),
      cdtest::ServerStep(cdtest::ServerStep::Answer,
                         cdtest::CddbBody({"210 folk " + id, "DTITLE=Harbour Band / Night Crossing",
                                           "TTITLE0=Cast Off", "TTITLE1=Open Sea", "TTITLE2=Landfall", "."})),
  });
  VireloApp app;
  std::string config = app.programFolder() + "config.ini";
  win::WritePrivateProfileStringA("FREEDB", "SERVER", "127.0.0.1", config.c_str());
  win::WritePrivateProfileStringA("FREEDB", "PORT", std::to_string(freedb.port()).c_str(), config.c_str());

  auto frame = StartVirelo(app, {});
  ASSERT_TRUE(frame);
  frame->setGeometry(40, 40, 900, 600);
  QApplication::setActiveWindow(frame.get());
  auto picker = std::make_shared<win::ScriptedInteraction>();
  win::SetInteraction(picker);
  CListView& view = *frame->libraryView();
  LibraryTree& tree = view.tree();
  SongList& songs = view.songList();
  MusicCollection& pc = tree.pcLibrary();
  MusicCollection& player = tree.playerCollection();
  // The player and the disc come with the detection after start.
  ASSERT_TRUE(uitest::WaitUntil([&] { return tree.childCaptions(kNoTreeItem).size() == 3; }, kWaitMs));

  // 1. Add a folder: "Search folder and add music files" on the library's node.
  picker->queueFolder("C:\\Songs");
  ASSERT_TRUE(chooseFromNode(tree, pc.rootItem(), 32773));
  clickNode(tree, pc.allSongsItem());
  EXPECT_EQ(tree.selectedNodeRole(), NodeRole::PcAllSongs);
  std::vector<std::string> names = uitest::ColumnTexts(songs, 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dawn.mp3", "dusk.mp3", "noon.mp3"}));
  EXPECT_EQ(view.statusText().left(7), "3 songs");
  // A click selects a row, which stays readable.
  click(songs.viewport(), rowCentre(songs, 0));
  EXPECT_EQ(songs.selectedCount(), 1);
  EXPECT_GE(textContrast(songs, 0), 128) << "the selected row's text shows";
  EXPECT_GE(textContrast(songs, 1), 128);
  {
    ListFileContents saved;
    ASSERT_EQ(readListFile(pc.listFilePath(), saved), ListFileRead::Whole);
    EXPECT_EQ(saved.songs.size(), 3u) << "the library's list file has the songs";
  }

  // 2. Make a list: "Create New list" on the lists' node; a click elsewhere
  // leaves the proposed name.
  ASSERT_TRUE(chooseFromNode(tree, pc.listsItem(), 32776));
  SongGroup* list = pc.findList("New list 1");
  ASSERT_TRUE(list);
  EXPECT_EQ(tree.childCaptions(pc.listsItem()), (std::vector<std::string>{"New list 1"}));
  clickNode(tree, pc.allSongsItem());
  EXPECT_EQ(tree.captionOf(list->treeItem()), "New list 1");

  // 3. Put songs in it: dawn and noon dragged one after the other onto it.
  for (const char* name : {"dawn.mp3", "noon.mp3"}) {
    int row = rowOf(songs, name);
    ASSERT_GE(row, 0) << name;
    EXPECT_TRUE(dragSongOnto(songs, row, tree, list->treeItem())) << name;
  }
  clickNode(tree, list->treeItem());
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"dawn.mp3", "noon.mp3"}));
  EXPECT_EQ(view.statusText().left(7), "2 songs");

  // 4. Download it: "Download list to player" on the list's node.
  ASSERT_TRUE(chooseFromNode(tree, list->treeItem(), 32783));
  SongGroup* onPlayer = player.findList("New list 1");
  ASSERT_TRUE(onPlayer);
  showNode(tree, onPlayer->treeItem());
  EXPECT_EQ(tree.childCaptions(player.listsItem()), (std::vector<std::string>{"New list 1"}));
  clickNode(tree, onPlayer->treeItem());
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"dawn.mp3", "noon.mp3"}));
  for (SongRecord* song : onPlayer->members()) {
    std::string source = "C:\\Songs\\" + pathOf(*song).substr(song->nameOffset);
    std::string copied = bytesOf(SongFileOf(player, *song));
    EXPECT_FALSE(copied.empty()) << SongFileOf(player, *song);
    EXPECT_TRUE(copied == bytesOf(source)) << SongFileOf(player, *song) << " is the file of " << source;
  }
  {
    ListFileContents saved;
    ASSERT_EQ(readListFile(player.listFilePath(), saved), ListFileRead::Whole);
    ASSERT_EQ(saved.userLists.size(), 1u);
    EXPECT_EQ(saved.userLists[0].name, "New list 1");
    std::vector<std::string> members;
    for (std::uint16_t m : saved.userLists[0].members)
      if (m < saved.songs.size()) members.push_back(pathOf(saved.songs[m]).substr(saved.songs[m].nameOffset));
    EXPECT_EQ(members, (std::vector<std::string>{"dawn.mp3", "noon.mp3"})) << "the player's list file has the list";
  }

  // 5. Play dawn from the PC list with its lyrics: a double click on its row.
  clickNode(tree, list->treeItem());
  int dawnRow = rowOf(songs, "dawn.mp3");
  ASSERT_GE(dawnRow, 0);
  win::DWORD clicked = win::GetTickCount();
  doubleClick(songs.viewport(), rowCentre(songs, dawnRow));
  ASSERT_NE(frame->playback().currentSong(), nullptr);
  EXPECT_EQ(frame->playback().playLook(), PlayLook::Pause);
  EXPECT_EQ(songs.songs().playing(), songs.songs().songAt(dawnRow)) << "the row shows the playing mark";
  SongDisplay& display = view.songDisplay();
  EXPECT_EQ(display.lines().songLine.substr(0, 8), "dawn.mp3");
  // Each redraw shows the line of the position it shows, and that position
  // is not ahead of the machine's clock.
  std::set<std::string> seen;
  bool ok = uitest::WaitUntil(
      [&] {
        std::int64_t position = display.lastPositionMs();
        const SongDisplayLines& lines = display.lines();
        if (!lines.lyricLine || nearACue(position)) return false;
        EXPECT_EQ(lines.secondLine, cueAt(position)) << "at " << position << " ms";
        EXPECT_LE(position, static_cast<std::int64_t>(win::GetTickCount() - clicked) + 150);
        seen.insert(lines.secondLine);
        return seen.size() == std::size(kCues);
      },
      kWaitMs);
  EXPECT_TRUE(ok) << seen.size() << " lines seen";
  EXPECT_GE(win::GetTickCount() - clicked, static_cast<win::DWORD>(kCues[2].atMs)) << "the last line came on time";

  // 6. The mini player and back: the caption bar's "S", then the mini
  // player's own switch.
  QRect libraryPlace = frame->geometry();
  clickButton(view.control(kSwitchToMiniCommand));
  ASSERT_TRUE(uitest::WaitUntil([&] { return frame->windowMode() == kMiniPlayerMode; }, kWaitMs));
  EXPECT_EQ(frame->size(), QSize(kMiniPlayerWidth, kMiniPlayerHeight));
  EXPECT_EQ(frame->windowTitle(), "Virelo Player");
  CPlayerView& mini = *frame->playerView();
  EXPECT_TRUE(mini.isVisible());
  EXPECT_FALSE(view.isVisible());
  ASSERT_TRUE(uitest::WaitUntil([&] { return mini.songDisplay().lines().songLine == "dawn.mp3"; }, kWaitMs));
  clickButton(mini.control(kMiniSwitchId));
  ASSERT_TRUE(uitest::WaitUntil([&] { return frame->windowMode() == kLibraryWindowMode; }, kWaitMs));
  EXPECT_EQ(frame->geometry(), libraryPlace);
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(frame->windowTitle(), "Virelo List");

  // 7. The audio CD under freedb's names; a double click plays its second track.
  TreeItem cdRoot = tree.cdCollection().rootItem();
  ASSERT_NE(cdRoot, kNoTreeItem);
  ASSERT_TRUE(uitest::WaitUntil([&] { return tree.captionOf(cdRoot) == "Night Crossing"; }, kWaitMs));
  clickNode(tree, cdRoot);
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"Cast Off", "Open Sea", "Landfall"}));
  EXPECT_EQ(uitest::ColumnTexts(songs, 3), (std::vector<std::string>{"Harbour Band", "Harbour Band", "Harbour Band"}));
  doubleClick(songs.viewport(), rowCentre(songs, 1));
  ASSERT_NE(frame->playback().currentSong(), nullptr);
  EXPECT_EQ(frame->playback().playingGroup(), songs.songs().group());
  EXPECT_EQ(frame->playback().playLook(), PlayLook::Pause);
  EXPECT_EQ(display.lines().songLine.substr(0, 8), "Open Sea");
  EXPECT_TRUE(uitest::WaitUntil([&] { return display.lastPositionMs() >= 1000; }, kWaitMs))
      << "the track plays";
  EXPECT_EQ(songs.songs().playing(), songs.songs().songAt(1));

  // 8. The caption bar's X closes the window; the library keeps the list.
  clickButton(view.control(kExitCommand));
  ASSERT_TRUE(uitest::WaitUntil([&] { return !frame->isVisible(); }, kWaitMs));
  ListFileContents saved;
  ASSERT_EQ(readListFile(pc.listFilePath(), saved), ListFileRead::Whole);
  EXPECT_EQ(saved.songs.size(), 3u);
  ASSERT_EQ(saved.userLists.size(), 1u);
  EXPECT_EQ(saved.userLists[0].name, "New list 1");
  EXPECT_EQ(saved.userLists[0].members.size(), 2u);
  win::SetInteraction(nullptr);
}

}  // namespace
