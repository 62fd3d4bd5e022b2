// Pictures of the music manager's windows for people to look at: starts
// Virelo's frame as the program does, on the prepared machine that
// KL570_MACHINE names, brings it into each state worth seeing and grabs the
// screen around it (under X, so that the window's shape really clips).
//
//   virelo_screenshots OUTDIR PREFIX [--disc-id ID]
//
// With --disc-id a loopback freedb server names that disc: "Coastline /
// Harbour Songs" with its tracks.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "music/cd/tests/support/cddb_fixture_server.h"
#include "music/ui/c_list_view.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/menu_resources.h"
#include "music/ui/qt_menus.h"
#include "music/ui/skin_menu_bar.h"
#include "music/ui/virelo_startup.h"
#include "platform/ui/application_start.h"
#include "music/core/file_utils.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace {

using namespace virelo;

// Lets the window settle: events, timers and the X server's drawing.
void settle(int ms = 400) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    settle(50);
  }
  return done();
}

class Shooter {
 public:
  explicit Shooter(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }

  // The screen around the rectangle (8 pixels of desktop on each side).
  void shoot(const QString& name, QRect area) {
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    area = area.adjusted(-8, -8, 8, 8).intersected(screen->geometry());
    QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    QString path = folder_ + "/" + name + ".png";
    if (picture.save(path)) std::printf("%s\n", path.toLocal8Bit().constData());
    else std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  }

 private:
  QString folder_;
};

// A few user lists on the PC library and on the player, so that the
// branches have something to show.
void makeLists(MusicCollection& collection, const std::vector<std::string>& names, bool save) {
  int n = collection.songCount();
  if (n == 0) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (collection.findList(names[i])) continue;
    SongGroup* list = collection.addList(names[i]);
    if (!list) continue;
    for (int s = static_cast<int>(i); s < n; s += static_cast<int>(names.size()) + 1)
      collection.addToList(names[i], collection.songAt(s));
  }
  if (save) collection.save();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: virelo_screenshots OUTDIR PREFIX [--disc-id ID]\n");
    return 2;
  }
  QString folder = argv[1];
  QString prefix = argv[2];
  std::string discId = argc >= 5 && std::string(argv[3]) == "--disc-id" ? argv[4] : "";
  auto application = ui::StartApplication(argc, argv, {"Virelo", "Virelo.exe"});
  if (!application) return 1;

  // A plain desktop behind the window, so that its shape shows.
  QWidget desktop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
  desktop.setStyleSheet("background: #5b7fa6;");
  desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
  desktop.show();

  std::unique_ptr<cdtest::CddbFixtureServer> freedb;
  VireloApp app;
  if (!discId.empty()) {
    std::vector<std::string> read = {"210 misc " + discId, "DTITLE=Coastline / Harbour Songs", "DYEAR=2003",
                                     "DGENRE=Folk"};
    const char* titles[] = {"Low Tide", "Lanterns on the Pier", "Salt Wind", "North Light", "Homeward"};
    for (int t = 0; t < 5; ++t) read.push_back("TTITLE" + std::to_string(t) + "=" + titles[t]);
    read.push_back(".");
    freedb = std::make_unique<cdtest::CddbFixtureServer>(std::vector<cdtest::ServerStep>{
        cdtest::ServerStep(cdtest::ServerStep::Answer,
                           cdtest::CddbBody({"200 misc " + discId + " Coastline / Harbour Songs"})),
        cdtest::ServerStep(cdtest::ServerStep::Answer, cdtest::CddbBody(read))});
    std::string config = app.programFolder() + "config.ini";
    win::WritePrivateProfileStringA("FREEDB", "SERVER", "127.0.0.1", config.c_str());
    win::WritePrivateProfileStringA("FREEDB", "PORT", std::to_string(freedb->port()).c_str(), config.c_str());
  }

  auto frame = StartVirelo(app, {});
  if (!frame) return 1;
  Shooter shooter(folder);
  frame->setGeometry(40, 40, 860, 600);
  frame->showNormal();
  frame->activateWindow();
  CListView& view = *frame->libraryView();
  LibraryTree& tree = view.tree();
  // Detection of the player and the disc, and the disc's names.
  waitFor([&] { return !frame->timers().running(kDetectionTimer); });
  if (!discId.empty()) waitFor([&] { return !tree.audioCd().lookup().running(); });
  settle(600);

  bool chinese = app.systemLanguage() == 0x0804;
  makeLists(tree.pcLibrary(),
            chinese ? std::vector<std::string>{"\xc1\xd9\xca\xb1\xc1\xd0\xb1\xed", "\xd4\xe7\xb3\xbf"}
                    : std::vector<std::string>{"Morning", "Road Trip", "Quiet Evening"},
            false);
  if (tree.playerDevice().present)
    makeLists(tree.playerCollection(), chinese ? std::vector<std::string>{"\xcf\xc2\xd4\xd8"}
                                               : std::vector<std::string>{"Commute", "Gym"},
              true);
  tree.expandAll();
  tree.selectTreeItem(tree.pcLibrary().allSongsItem());
  view.selectionChanged(true);
  shooter.shoot(prefix + "-library", frame->frameGeometry());

  if (SongGroup* list = tree.pcLibrary().findList(chinese ? "\xd4\xe7\xb3\xbf" : "Morning")) {
    tree.selectTreeItem(list->treeItem());
    shooter.shoot(prefix + "-library-list", frame->frameGeometry());
  }
  if (tree.playerDevice().present) {
    tree.selectTreeItem(tree.playerCollection().allSongsItem());
    shooter.shoot(prefix + "-player", frame->frameGeometry());
    tree.selectTreeItem(tree.playerCollection().rootItem());
    shooter.shoot(prefix + "-player-root", frame->frameGeometry());
  }
  if (tree.audioCd().present()) {
    tree.selectTreeItem(tree.cdCollection().rootItem());
    shooter.shoot(prefix + "-audio-cd", frame->frameGeometry());
  }

  // The longest song plays with a lyric file beside it, in the library
  // window and in the mini player.
  MusicCollection& pc = tree.pcLibrary();
  SongRecord* longest = nullptr;
  for (int i = 0; i < pc.songCount(); ++i) {
    SongRecord* song = pc.songAt(i);
    if (!longest || song->durationMs > longest->durationMs) longest = song;
  }
  if (longest) {
    std::string lyrics = chinese ? "[00:00.00]\xe6\x99\xa8\xe5\x85\x89\xe7\x85\xa7\xe5\x9c\xa8\xe6\xb5\xb7\xe6\xb8\xaf\xe4\xb8\x8a\n"
                                 : "[00:00.00]Harbour lights at dawn\n";
    std::ofstream(win::HostPathOf(lyricPathOf(longest->path)), std::ios::binary) << win::Utf8ToAnsi(lyrics);
    tree.selectTreeItem(pc.allSongsItem());
    frame->playback().startSong(&pc.allSongs(), longest);
    settle(300);
    shooter.shoot(prefix + "-playing", frame->frameGeometry());
    frame->SwitchWindowMode(kMiniPlayerMode);
    frame->move(300, 300);
    shooter.shoot(prefix + "-mini-player", frame->frameGeometry());
    frame->SwitchWindowMode(kLibraryWindowMode);
    frame->playback().stopPlayback();
  }

  // The menu bar's popups, then each context menu over the tree.
  tree.selectTreeItem(tree.pcLibrary().allSongsItem());
  SkinMenuBar& bar = view.menuBar();
  for (int i = 0; i < bar.titleCount(); ++i) {
    bar.openPopup(i);
    settle(200);
    QRect area = frame->frameGeometry().united(bar.popup(i)->geometry());
    shooter.shoot(prefix + QString("-menu-%1").arg(i + 1), area);
    bar.popup(i)->hide();
    settle(50);
  }
  for (const MenuItem& popup : frame->contextMenus().items) {
    QMenu* menu = PopupMenu(popup, *frame, frame.get());
    QPoint at = tree.mapToGlobal(QPoint(tree.width() / 2, 60));
    menu->popup(at);
    settle(200);
    shooter.shoot(prefix + "-context-" + QString::fromStdString(popup.caption).toLower(),
                  frame->frameGeometry().united(menu->geometry()));
    menu->hide();
    delete menu;
  }

  frame->close();
  return 0;
}
