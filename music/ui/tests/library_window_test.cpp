// The library tree, the song list and the summary list in the running
// window: the branches of each collection, what a selection shows,
// sorting, renaming, drops and the commands that change the collections.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "music/cd/tests/support/cddb_fixture_server.h"
#include "music/core/list_file.h"
#include "music/core/music_collection_text.h"
#include "music/ui/c_list_view.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/library_commands.h"
#include "music/ui/song_list.h"
#include "music/ui/tests/kit_machine.h"
#include "music/ui/tests/song_list_cells.h"
#include "music/ui/virelo_startup.h"
#include "platform/win/interaction.h"
#include "platform/win/profile.h"
#include "platform/win/system.h"

namespace {

using namespace virelo;

// Upper bound for every WaitUntil below; WaitUntil returns as soon as its condition holds, so a
// passing test seldom waits this long.
constexpr int kWaitMs = 15000;

// Geometry and activation are set only when a frame came back; every caller asserts on the result
// before using it.
std::unique_ptr<CMainFrame> start(VireloApp& app) {
  auto frame = StartVirelo(app, {});
  if (frame) {
    frame->setGeometry(20, 20, 900, 600);
    QApplication::setActiveWindow(frame.get());
  }
  return frame;
}

// With kNoTreeItem as the item this gives the top-level captions: one per collection shown.
std::vector<std::string> captions(LibraryTree& tree, TreeItem item) { return tree.childCaptions(item); }

// The selection is cleared first so the given rows replace it; Rows widens each column-0 index to
// its whole row.
void selectRows(SongList& list, std::initializer_list<int> rows) {
  list.clearSelection();
  for (int r : rows)
    list.selectionModel()->select(list.songs().index(r, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Installs the scripted interaction for the whole process, so file pickers and questions take the
// answers queued on it and log what was asked; TearDown removes it again.
std::shared_ptr<win::ScriptedInteraction> scripted() {
  auto interaction = std::make_shared<win::ScriptedInteraction>();
  win::SetInteraction(interaction);
  return interaction;
}

// Three songs with tags in C:\Music, two of them in the list "Road".
void prepareLibrary(uitest::KitMachine& machine) {
  // The files are made bravo, alpha, charlie, but the library adds below decide member order. The
  // genre numbers come back in the window as Pop for bravo and charlie and Dance for alpha.
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\bravo.mp3' --seconds 3 --title Bravo --artist Ann --album One "
                          "--genre 13"),
            0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\alpha.mp3' --seconds 1 --title Alpha --artist Bob --album One "
                          "--genre 3"),
            0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\Music\\charlie.mp3' --seconds 2 --title Charlie --artist Ann --album Two "
                          "--genre 13"),
            0);
  // bravo and charlie are added first, with the list Road, then alpha, so the all-songs member
  // order is bravo, charlie, alpha.
  ASSERT_EQ(machine.kl570("library add 'C:\\Music\\bravo.mp3' 'C:\\Music\\charlie.mp3' --list Road"), 0);
  ASSERT_EQ(machine.kl570("library add 'C:\\Music\\alpha.mp3'"), 0);
}

class LibraryWindow : public ::testing::Test {
 protected:
  // Ensures a toolkit application exists before any window of the test is built.
  void SetUp() override { uitest::Application(); }
  // Clears any interaction installed by scripted(), so the next test starts without queued
  // answers.
  void TearDown() override { win::SetInteraction(nullptr); }
};

TEST_F(LibraryWindow, TheBranchesOfThePcLibraryAndOfBothPlayerKinds) {
  // Each player kind gets a fresh machine and application, so the two runs share no state.
  for (const char* kind : {"disk", "flash"}) {
    SCOPED_TRACE(kind);
    uitest::KitMachine machine;
    prepareLibrary(machine);
    // The player is added before the application starts, so it should show up as the second
    // top-level item.
    ASSERT_EQ(machine.kl570(std::string("vplayer add --kind ") + kind + " --letter E"), 0);
    VireloApp app;
    auto frame = start(app);
    ASSERT_TRUE(frame);
    LibraryTree& tree = frame->libraryView()->tree();
    // Player detection runs after start, so the test waits for two top-level items before reading
    // the tree.
    ASSERT_TRUE(uitest::WaitUntil([&] { return captions(tree, kNoTreeItem).size() == 2; }, kWaitMs));
    MusicCollection& pc = tree.pcLibrary();
    MusicCollection& player = tree.playerCollection();
    EXPECT_EQ(captions(tree, kNoTreeItem), (std::vector<std::string>{"My music library", tree.playerDevice().name}));
    EXPECT_EQ(captions(tree, pc.rootItem()), (std::vector<std::string>{"All music", "My lists"}));
    EXPECT_EQ(captions(tree, pc.allSongsItem()), (std::vector<std::string>{"Title", "Artist", "Album", "Genre"}));
    EXPECT_EQ(captions(tree, pc.listsItem()), (std::vector<std::string>{"Road"}));
    EXPECT_EQ(captions(tree, pc.branchItem(GroupKind::Artist)), (std::vector<std::string>{"Ann", "Bob"}));
    // Groups follow the order of their first member, not the alphabet. In member order bravo
    // (Pop), charlie (Pop), alpha (Dance), Pop comes before Dance; the same holds for Ann (bravo)
    // before Bob (alpha).
    EXPECT_EQ(captions(tree, pc.branchItem(GroupKind::Genre)), (std::vector<std::string>{"Pop", "Dance"}));
    bool disk = std::string(kind) == "disk";
    std::vector<std::string> playerBranches = {"All music"};
    // A FLASH player shows only All music; a HARDDISK player also has Recordings and My lists.
    if (disk) playerBranches = {"All music", "Recordings", "My lists"};
    EXPECT_EQ(captions(tree, player.rootItem()), playerBranches);
    // On a FLASH player the recordings and lists items do not exist, so their role is expected to
    // be None.
    struct Node {
      TreeItem item;
      NodeRole role;
    } nodes[] = {
        {pc.rootItem(), NodeRole::PcRoot},
        {pc.allSongsItem(), NodeRole::PcAllSongs},
        {pc.listsItem(), NodeRole::PcListsBranch},
        {pc.userLists()[0]->treeItem(), NodeRole::PcUserList},
        {pc.branchItem(GroupKind::Album), NodeRole::Branch},
        {pc.chain(GroupKind::Album)[0]->treeItem(), NodeRole::PcGroup},
        {player.rootItem(), NodeRole::PlayerRoot},
        {player.allSongsItem(), NodeRole::PlayerAllSongs},
        {player.recordingsItem(), disk ? NodeRole::PlayerRecordings : NodeRole::None},
        {player.listsItem(), disk ? NodeRole::PlayerListsBranch : NodeRole::None},
    };
    // The caption in the message names the failing node.
    for (const Node& n : nodes) EXPECT_EQ(tree.roleOf(n.item), n.role) << tree.captionOf(n.item);
    // Create New list is greyed on a FLASH player.
    EXPECT_EQ(frame->commandEnabled(32788), disk);
    // The window is closed before the loop builds the next machine and application.
    frame->close();
  }
}

TEST_F(LibraryWindow, AnAudioCdNamedByFreedbShowsItsNames) {
  uitest::KitMachine machine;
  std::string id = machine.addAudioCd("2,3,2");
  // addAudioCd returns an empty string on failure, so checking for the 8-character freedb id
  // catches both failure and a malformed id.
  ASSERT_EQ(id.size(), 8u) << id;
  // The fixture server answers in order: first the query, with a 200 exact match on the disc id,
  // then the read, with a 210 entry ending in the "." line.
  cdtest::CddbFixtureServer freedb({
      cdtest::ServerStep(cdtest::ServerStep::Answer, cdtest::CddbBody({"200 rock " + id + " Band / Record"})),
      cdtest::ServerStep(cdtest::ServerStep::Answer,
                         cdtest::CddbBody({"210 rock " + id, "DTITLE=Band / Record", "TTITLE0=One", "TTITLE1=Two",
                                           "TTITLE2=Three", "."})),
  });
  VireloApp app;
  // config.ini in the program folder is pointed at the local fixture before start, so the lookup
  // made after detection reaches it.
  std::string config = app.programFolder() + "config.ini";
  win::WritePrivateProfileStringA("FREEDB", "SERVER", "127.0.0.1", config.c_str());
  win::WritePrivateProfileStringA("FREEDB", "PORT", std::to_string(freedb.port()).c_str(), config.c_str());
  auto frame = start(app);
  ASSERT_TRUE(frame);
  LibraryTree& tree = frame->libraryView()->tree();
  // The disc comes with the detection after start, its names with the lookup.
  ASSERT_TRUE(uitest::WaitUntil([&] { return captions(tree, kNoTreeItem).size() == 2; }, kWaitMs));
  TreeItem cdRoot = tree.cdCollection().rootItem();
  ASSERT_NE(cdRoot, kNoTreeItem);
  EXPECT_EQ(tree.roleOf(cdRoot), NodeRole::CdRoot);
  // The root caption becomes "Record", the part of DTITLE after " / "; "Band" ends up in column 3
  // of each track.
  ASSERT_TRUE(uitest::WaitUntil([&] { return tree.captionOf(cdRoot) == "Record"; }, kWaitMs));
  tree.selectTreeItem(cdRoot);
  SongList& songs = frame->libraryView()->songList();
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(uitest::ColumnTexts(songs, 3), (std::vector<std::string>{"Band", "Band", "Band"}));
  // The lengths are the seconds given to addAudioCd ("2,3,2") shown as mm:ss.
  EXPECT_EQ(uitest::ColumnTexts(songs, 1), (std::vector<std::string>{"00:02", "00:03", "00:02"}));
  // A CD group: play one, extract some (their dialog is not there yet), nothing else.
  selectRows(songs, {0});
  EXPECT_TRUE(frame->commandEnabled(32799));
  EXPECT_FALSE(frame->commandEnabled(32804));
  EXPECT_FALSE(frame->commandEnabled(32800));
  // CD track cells are not editable, which matches SongRenameAllowed refusing a CD group.
  EXPECT_FALSE(songs.songs().flags(songs.songs().index(0, 0)) & Qt::ItemIsEditable) << "CD tracks keep their names";

  // After the eject the tree drops back to the PC library alone, and the selection must have moved
  // out of the CD collection.
  ASSERT_EQ(machine.kl570("vcd eject"), 0);
  ASSERT_TRUE(uitest::WaitUntil([&] { return captions(tree, kNoTreeItem).size() == 1; }, kWaitMs));
  EXPECT_NE(tree.collectionOf(tree.selectedTreeItem()), &tree.cdCollection());
}

TEST_F(LibraryWindow, SelectionShowsTheSongsOrTheSummaryOfABranch) {
  uitest::KitMachine machine;
  prepareLibrary(machine);
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  CListView& view = *frame->libraryView();
  LibraryTree& tree = view.tree();
  MusicCollection& pc = tree.pcLibrary();
  SongList& songs = view.songList();
  SummaryList& summary = view.summaryList();

  // The all-songs node shows its members in member order.
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"bravo.mp3", "charlie.mp3", "alpha.mp3"}));
  EXPECT_EQ(uitest::ColumnTexts(songs, 2), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
  EXPECT_EQ(uitest::ColumnTexts(songs, 5), (std::vector<std::string>{"Pop", "Pop", "Dance"}));
  EXPECT_FALSE(songs.isHidden());
  EXPECT_TRUE(summary.isHidden());

  // A user list shows only its own members, in the list's order.
  tree.selectTreeItem(pc.userLists()[0]->treeItem());
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"bravo.mp3", "charlie.mp3"}));

  struct Case {
    TreeItem item;
    std::vector<std::string> rows;  // caption and count
    // Icon index of each summary row, compared as given.
    std::vector<int> images;
  } cases[] = {
      {pc.rootItem(), {"All music 3", "My lists 2"}, {0, 1}},
      {pc.listsItem(), {"Road 2"}, {2}},
      {pc.branchItem(GroupKind::Artist), {"Ann 2", "Bob 1"}, {2, 2}},
      {pc.branchItem(GroupKind::Album), {"One 2", "Two 1"}, {2, 2}},
  };
  // Selecting a root or branch hides the song list and shows the summary list instead.
  for (const Case& c : cases) {
    tree.selectTreeItem(c.item);
    EXPECT_TRUE(songs.isHidden());
    EXPECT_FALSE(summary.isHidden());
    std::vector<std::string> rows;
    std::vector<int> images;
    for (const SummaryRow& row : summary.rows().rows()) {
      rows.push_back(row.caption + " " + std::to_string(row.statistics.count));
      images.push_back(row.image);
    }
    EXPECT_EQ(rows, c.rows) << tree.captionOf(c.item);
    EXPECT_EQ(images, c.images);
  }
  // A double click on a summary row selects its node.
  tree.selectTreeItem(pc.rootItem());
  // The signal is emitted directly instead of clicking; row 1 of the PC root's summary is "My
  // lists", so the tree moves to the lists branch.
  emit summary.doubleClicked(summary.rows().index(1, 0));
  EXPECT_EQ(tree.selectedTreeItem(), pc.listsItem());
  // The status line follows the selection.
  tree.selectTreeItem(pc.allSongsItem());
  // Only the first 7 characters are compared, so the count is checked and the rest of the status
  // text is ignored.
  EXPECT_EQ(view.statusText().left(7), "3 songs");
}

TEST_F(LibraryWindow, SortingRelinksTheMembersAndSurvivesARestart) {
  uitest::KitMachine machine;
  prepareLibrary(machine);
  {
    VireloApp app;
    auto frame = start(app);
    ASSERT_TRUE(frame);
    SongList& songs = frame->libraryView()->songList();
    // Section 1 holds the lengths: ascending gives alpha (1 s), charlie (2 s), bravo (3 s), and
    // the marker becomes (1, true).
    emit songs.header()->sectionClicked(1);
    EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"alpha.mp3", "charlie.mp3", "bravo.mp3"}));
    EXPECT_EQ(songs.songs().sortMarker(), std::make_pair(1, true));
    // A second click on the same section reverses the order and flips the marker to descending.
    emit songs.header()->sectionClicked(1);
    EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"bravo.mp3", "charlie.mp3", "alpha.mp3"}));
    EXPECT_EQ(songs.songs().sortMarker(), std::make_pair(1, false));
    // A different section sorts ascending by title.
    emit songs.header()->sectionClicked(2);
    EXPECT_EQ(uitest::ColumnTexts(songs, 2), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    // The list keeps its own order; sorting it relinks only its members.
    LibraryTree& tree = frame->libraryView()->tree();
    tree.selectTreeItem(tree.pcLibrary().userLists()[0]->treeItem());
    // sortMarker is empty after another group is selected.
    EXPECT_FALSE(songs.songs().sortMarker()) << "a new group clears the marker";
    // Two clicks on the file name section give descending order, charlie before bravo, which is
    // the reverse of Road's stored order.
    emit songs.header()->sectionClicked(0);
    emit songs.header()->sectionClicked(0);
    EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"charlie.mp3", "bravo.mp3"}));
    frame->close();
  }
  // A new application on the same machine reads the stored orders: all songs by title and Road as
  // charlie, bravo, so sorting changed the stored member order.
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  SongList& songs = frame->libraryView()->songList();
  EXPECT_EQ(uitest::ColumnTexts(songs, 2), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  LibraryTree& tree = frame->libraryView()->tree();
  tree.selectTreeItem(tree.pcLibrary().userLists()[0]->treeItem());
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"charlie.mp3", "bravo.mp3"}));
}

TEST_F(LibraryWindow, RenamingSongsAndLists) {
  uitest::KitMachine machine;
  prepareLibrary(machine);
  // A lyrics file next to bravo.mp3, so the rename below can be seen to carry it along.
  std::ofstream(machine.hostPath("C:\\Music\\bravo.lrc")) << "[00:01.00]la\n";
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  auto interaction = scripted();
  CListView& view = *frame->libraryView();
  SongList& songs = view.songList();
  SongListModel& model = songs.songs();
  QModelIndex first = model.index(0, 0);
  // Each name is refused for a different reason: a wrong extension, another type, and a path. The
  // caption must stay bravo.mp3 each time.
  for (const char* refused : {"b.wm", "bravo.wma", "sub\\bravo.mp3"}) {
    model.setData(first, QString(refused), Qt::EditRole);
    EXPECT_EQ(uitest::ColumnTexts(songs, 0)[0], "bravo.mp3") << refused;
  }
  // No question or message was shown for the refusals.
  EXPECT_TRUE(interaction->asked().empty()) << "refused silently";
  // An accepted name renames the file on disk, its lyrics file (expected as b.LRC) and the
  // record's path.
  model.setData(first, QString("b.mp3"), Qt::EditRole);
  EXPECT_EQ(uitest::ColumnTexts(songs, 0)[0], "b.mp3");
  EXPECT_TRUE(std::filesystem::exists(machine.hostPath("C:\\Music\\b.mp3")));
  EXPECT_FALSE(std::filesystem::exists(machine.hostPath("C:\\Music\\bravo.mp3")));
  EXPECT_TRUE(std::filesystem::exists(machine.hostPath("C:\\Music\\b.LRC")));
  EXPECT_STREQ(model.songAt(0)->path, "C:\\Music\\b.mp3");
  // The song now playing keeps its name.
  frame->playback().startSong(model.group(), model.songAt(1));
  EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  frame->playback().stopPlayback();

  // Lists: only a user list's caption can be edited; the name must be valid.
  LibraryTree& tree = view.tree();
  MusicCollection& pc = tree.pcLibrary();
  // New PC list (32776) twice gives "New list 1" and "New list 2". The last one is selected with
  // its caption editor open.
  frame->onCommand(32776);
  frame->onCommand(32776);
  ASSERT_EQ(captions(tree, pc.listsItem()), (std::vector<std::string>{"Road", "New list 1", "New list 2"}));
  SongGroup* second = pc.findList("New list 2");
  EXPECT_EQ(tree.selectedGroup(), second);
  QTreeWidgetItem* item = tree.currentItem();
  QWidget* editor = tree.indexWidget(tree.currentIndex());
  ASSERT_TRUE(editor) << "the new list's caption is being edited";
  // Escape closes the editor; setText then goes through the item-change path directly.
  QTest::keyClick(editor, Qt::Key_Escape);
  // "road" is refused even though it differs from "Road" only in case, so list names are compared
  // without case; the empty name is refused too.
  item->setText(0, "road");
  EXPECT_EQ(tree.captionOf(second->treeItem()), "New list 2") << "a name that is there already";
  item->setText(0, "");
  EXPECT_EQ(tree.captionOf(second->treeItem()), "New list 2");
  item->setText(0, "Evening");
  EXPECT_EQ(tree.captionOf(second->treeItem()), "Evening");
  EXPECT_EQ(second->name(), "Evening");
  // With lists ending in 1 and 3 the next new one takes 2.
  pc.renameList(*pc.findList("New list 1"), "New list 3");
  pc.addList("New list 1");
  EXPECT_EQ(NewListName(pc, "New list "), "New list 2");
  // A user list's item is editable, but the top-level root item is not.
  EXPECT_TRUE(item->flags() & Qt::ItemIsEditable);
  QTreeWidgetItem* root = tree.topLevelItem(0);
  EXPECT_FALSE(root->flags() & Qt::ItemIsEditable);
}

TEST_F(LibraryWindow, ColumnWidthsComeBackFromTheRegistry) {
  uitest::KitMachine machine;
  {
    VireloApp app;
    auto frame = start(app);
    ASSERT_TRUE(frame);
    // The widths are changed before close, so that closing stores them.
    frame->libraryView()->songList().header()->resizeSection(0, 210);
    frame->libraryView()->summaryList().header()->resizeSection(3, 95);
    frame->close();
  }
  // The song list record holds six widths, only the first of them changed to 210; the summary
  // record holds four, the fourth changed to 95.
  EXPECT_EQ(ReadColumnWidths(1105, 6), (std::vector<int>{210, 60, 80, 80, 80, 50}));
  EXPECT_EQ(ReadColumnWidths(1118, 4), (std::vector<int>{180, 60, 80, 95}));
  // A new application on the same machine must start with the stored widths.
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->libraryView()->songList().header()->sectionSize(0), 210);
  EXPECT_EQ(frame->libraryView()->summaryList().header()->sectionSize(3), 95);
}

TEST_F(LibraryWindow, SongsDraggedOntoAListAndFilesDroppedFromTheDesktop) {
  uitest::KitMachine machine;
  prepareLibrary(machine);
  // Two songs outside the library, used by the desktop drops below.
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\New\\delta.mp3' --seconds 1"), 0);
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\New\\echo.mp3' --seconds 1"), 0);
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  CListView& view = *frame->libraryView();
  LibraryTree& tree = view.tree();
  MusicCollection& pc = tree.pcLibrary();
  SongList& songs = view.songList();
  LibraryCommands& commands = view.commands();
  SongGroup* road = pc.findList("Road");
  SongGroup* evening = pc.addList("Evening");

  // All songs onto the list Road: the one not there yet joins.
  selectRows(songs, {0, 2});
  // dragStarting takes the current selection as the drag source. The drop checks then refuse all
  // songs of the same collection and an automatic artist group, but accept another user list.
  commands.dragStarting();
  EXPECT_EQ(commands.songDropOnto(&pc.allSongs()), SongDrop::Refused);
  EXPECT_EQ(commands.songDropOnto(pc.chain(GroupKind::Artist)[0].get()), SongDrop::Refused);
  EXPECT_EQ(commands.songDropOnto(evening), SongDrop::JoinList);
  commands.dropSongs(road);
  EXPECT_EQ(road->size(), 3u);
  EXPECT_EQ(pathOf(*road->members()[2]), "C:\\Music\\alpha.mp3");

  // Files from the desktop onto a list: a song already there joins the
  // list, a new one is added to the library and the list.
  tree.selectTreeItem(evening->treeItem());
  // A user list accepts files from the desktop.
  ASSERT_TRUE(songs.filesAccepted());
  // alpha is already in the library, so it only joins Evening; delta is new and joins both;
  // missing.mp3 is skipped, which is why the library grows from 3 to 4 and not 5.
  commands.dropFiles({"C:\\Music\\alpha.mp3", "C:\\New\\delta.mp3", "C:\\New\\missing.mp3"});
  EXPECT_EQ(pc.songCount(), 4);
  EXPECT_EQ(uitest::ColumnTexts(songs, 0), (std::vector<std::string>{"alpha.mp3", "delta.mp3"}));
  // Onto all songs: only what the library lacks.
  tree.selectTreeItem(pc.allSongsItem());
  // delta is there by now, so only echo is added, taking the library from 4 to 5.
  commands.dropFiles({"C:\\New\\delta.mp3", "C:\\New\\echo.mp3"});
  EXPECT_EQ(pc.songCount(), 5);
  // No files onto an automatic group.
  tree.selectTreeItem(pc.chain(GroupKind::Artist)[0]->treeItem());
  // An automatic group refuses files.
  EXPECT_FALSE(songs.filesAccepted());
}

TEST_F(LibraryWindow, ListCommandsAndDeletingSongs) {
  uitest::KitMachine machine;
  prepareLibrary(machine);
  ASSERT_EQ(machine.kl570("vplayer add --kind disk --letter E"), 0);
  VireloApp app;
  auto frame = start(app);
  ASSERT_TRUE(frame);
  auto interaction = scripted();
  CListView& view = *frame->libraryView();
  LibraryTree& tree = view.tree();
  MusicCollection& pc = tree.pcLibrary();
  MusicCollection& player = tree.playerCollection();
  SongList& songs = view.songList();
  // The player shows up only after detection, so the commands that need it wait for it first.
  ASSERT_TRUE(uitest::WaitUntil([&] { return tree.playerDevice().present != 0; }, kWaitMs));

  // Save the list Road as M3U, then load it back as a list of its file's name.
  tree.selectTreeItem(pc.findList("Road")->treeItem());
  std::string m3u = "C:\\Music\\Trip.m3u";
  // The queued file answers the save dialog of Save M3U (32772).
  interaction->queueFiles({m3u});
  frame->onCommand(32772);
  ASSERT_TRUE(std::filesystem::exists(machine.hostPath(m3u)));
  interaction->queueFiles({m3u});
  // Load M3U (32771) creates a list named after the file's stem, "Trip", and selects it.
  frame->onCommand(32771);
  SongGroup* trip = pc.findList("Trip");
  ASSERT_TRUE(trip);
  EXPECT_EQ(trip->size(), 2u);
  EXPECT_EQ(tree.selectedGroup(), trip);
  // Saving over it asks first; No leaves it.
  interaction->queueFiles({m3u});
  // Saving onto the existing file asks exactly one question, and No leaves the file alone.
  interaction->queueAnswer(win::IDNO);
  frame->onCommand(32772);
  ASSERT_EQ(interaction->asked().size(), 1u);
  EXPECT_EQ(interaction->asked()[0].text, "The file C:\\Music\\Trip.m3u already exists. Replace it?");

  // Download the list to the player, then delete it there after the question.
  ASSERT_TRUE(frame->commandEnabled(32783));
  frame->onCommand(32783);
  SongGroup* onPlayer = player.findList("Trip");
  ASSERT_TRUE(onPlayer);
  EXPECT_EQ(onPlayer->size(), 2u);
  tree.selectTreeItem(onPlayer->treeItem());
  // Yes answers the question of Delete player list (32792). Afterwards the player's list file must
  // still read back whole.
  interaction->queueAnswer(win::IDYES);
  frame->onCommand(32792);
  EXPECT_FALSE(player.findList("Trip"));
  ListFileContents saved;
  ASSERT_EQ(readListFile(player.listFilePath(), saved), ListFileRead::Whole);

  // Clear list, then delete list: an empty list goes without a question.
  tree.selectTreeItem(trip->treeItem());
  // Clear list (32780) empties Trip. Delete list (32781) then asks nothing, since the question
  // count stays the same.
  frame->onCommand(32780);
  EXPECT_TRUE(trip->empty());
  std::size_t asked = interaction->asked().size();
  frame->onCommand(32781);
  EXPECT_FALSE(pc.findList("Trip"));
  EXPECT_EQ(interaction->asked().size(), asked);

  // Delete selected music files from all songs: after Yes the records go.
  tree.selectTreeItem(pc.allSongsItem());
  // Row 0 is bravo; after Yes, Delete selected (32804) removes its record, taking 3 songs to 2.
  selectRows(songs, {0});
  interaction->queueAnswer(win::IDYES);
  frame->onCommand(32804);
  EXPECT_EQ(pc.songCount(), 2);
  EXPECT_TRUE(std::filesystem::exists(machine.hostPath("C:\\Music\\bravo.mp3"))) << "files are not touched";
  // Clear all music files and lists, after the question.
  interaction->queueAnswer(win::IDYES);
  // Clear PC (32774), after Yes, removes all songs and lists and moves the selection back to the
  // all-songs node.
  frame->onCommand(32774);
  EXPECT_EQ(pc.songCount(), 0);
  EXPECT_TRUE(pc.userLists().empty());
  EXPECT_EQ(tree.selectedNodeRole(), NodeRole::PcAllSongs);
}

}  // namespace
