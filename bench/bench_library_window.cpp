// The library window over a full PC library: 32,767 songs (the list file's
// 16-bit limit) in 200 user lists of 100 members, as the list-file
// benchmark makes it. Targets: from process start to the first painted
// library window within 1 s, resident memory within 150 MB, selecting the
// all-songs node within 150 ms, select-all plus the song list's context
// menu within 100 ms.
//
// The start-up is measured in a child process (this program again, with
// --first-paint): it starts as Virelo does and, at the first paint of the
// library window, reports the monotonic clock and its resident memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/full_library_songs.h"
#include "music/core/music_collection.h"
#include "music/core/virelo_library_services.h"
#include "music/ui/c_list_view.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/library_commands.h"
#include "music/ui/song_list.h"
#include "music/ui/virelo_startup.h"
#include "platform/ui/application_start.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"

namespace {

using namespace virelo;

using benchlibrary::kSongFiles;
using benchlibrary::kSongs;

// Both this process and the --first-paint child read this clock; BM_StartToFirstPaint subtracts
// the parent's reading before fork from the child's reading at paint, which assumes steady_clock
// counts from the same system-wide origin in both processes.
std::int64_t monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads resident memory in KiB from /proc/self/status. atol starts just past "VmRSS:", skips the
// spaces and stops at " kB". If no such line exists, the result is 0.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A kit machine whose PC library is full.
std::string makeMachine() {
  // mkdtemp rewrites the trailing XXXXXX in place through data(). An empty return tells main to
  // give up.
  std::string folder = std::filesystem::temp_directory_path().string() + "/kl570-bench-window-XXXXXX";
  if (!::mkdtemp(folder.data())) return {};
  std::string init = std::string(KL570_BINARY) + " machine init '" + folder + "' --os xp --lang 0409 >/dev/null";
  if (std::system(init.c_str()) != 0) return {};
  win::SelectMachine(folder);
  ::setenv("KL570_MACHINE", folder.c_str(), 1);
  win::SetProgramIdentity("Virelo");
  VireloApp app;
  VireloLibraryServices services(app);
  // The song files must exist because loading the collection checks each one. Their contents do
  // not matter.
  std::filesystem::create_directories(win::HostPathOf("C:\\Music"));
  for (int f = 0; f < kSongFiles; ++f)
    std::ofstream(win::HostPathOf("C:\\Music\\song" + std::to_string(f) + ".mp3")) << "audio";
  MusicCollection pc(services);
  pc.setup(CollectionKind::PcLibrary, 0);
  benchlibrary::FillFullLibrary(pc, false);
  // The saved list file is what both the child and the Window fixture load at start-up.
  if (!pc.save()) return {};
  return folder;
}

// --first-paint: start as Virelo does; at the library window's first paint
// print the monotonic clock and the resident memory, then leave.
int firstPaint(int argc, char** argv) {
  auto application = ui::StartApplication(argc, argv, {"Virelo", "Virelo.exe"});
  if (!application) return 1;
  VireloApp app;
  auto frame = StartVirelo(app, {});
  if (!frame) return 1;
  // Watches the library view for its first Paint event. The time is taken as the paint begins.
  // Printing is deferred with a zero timer so the resident memory includes the finished paint.
  struct PaintWatch : QObject {
    explicit PaintWatch(int songs) : songs(songs) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && !seen) {
        seen = true;
        std::int64_t at = monotonicNs();
        // After this paint has finished.
        QTimer::singleShot(0, [this, at] {
          std::printf("%lld %ld %d\n", static_cast<long long>(at), residentKiB(), songs);
          // _Exit does not flush stdio or run destructors, so the line is flushed first. Otherwise
          // the parent's pipe could stay empty.
          std::fflush(stdout);
          std::_Exit(0);
        });
      }
      // The base filter returns false, so the paint still reaches the view.
      return QObject::eventFilter(watched, event);
    }
    int songs;
    bool seen = false;
  } watch(frame->libraryView()->tree().pcLibrary().songCount());
  frame->libraryView()->installEventFilter(&watch);
  return application->exec();
}

struct Window {
  Window() {
    // These are static because QApplication keeps references to argc and argv, so they must
    // outlive it.
    static int argc = 1;
    static char name[] = "bench_library_window";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
    frame = StartVirelo(app, {});
    frame->setGeometry(0, 0, 1000, 700);
    frame->show();
    // Lets the show and its first layout and paint happen before any timed step.
    QCoreApplication::processEvents();
  }
  std::unique_ptr<QApplication> application;
  VireloApp app;
  std::unique_ptr<CMainFrame> frame;
};

Window& window() {
  // Built on first use, so the window exists only when a window benchmark runs, after makeMachine
  // has prepared the library.
  static Window w;
  return w;
}

void BM_StartToFirstPaint(benchmark::State& state) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (auto _ : state) {
    int out[2];
    if (::pipe(out) != 0) state.SkipWithError("pipe");
    // The clock is read before fork, so fork, exec, application start and library load all count
    // toward the start-up time.
    std::int64_t started = monotonicNs();
    pid_t child = ::fork();
    if (child == 0) {
      ::dup2(out[1], 1);
      ::execl(self.c_str(), self.c_str(), "--first-paint", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Zero-filled and read at most 127 bytes, so the text always ends in a NUL for sscanf. If exec
    // fails, the child exits with 127 and prints nothing, which is reported as never painted.
    char text[128] = {};
    std::size_t got = 0;
    ssize_t n;
    while (got < sizeof text - 1 && (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0) got += static_cast<std::size_t>(n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    long long painted = 0;
    long resident = 0;
    int songs = 0;
    if (std::sscanf(text, "%lld %ld %d", &painted, &resident, &songs) != 3) {
      state.SkipWithError("the window never painted");
      break;
    }
    if (songs != kSongs) {
      state.SkipWithError("the library did not load whole");
      break;
    }
    state.SetIterationTime(static_cast<double>(painted - started) / 1e9);
    // Overwritten each iteration, so the counter shows the last child's memory. For example,
    // 153600 KiB gives 150 MB.
    state.counters["resident_MB"] = static_cast<double>(resident) / 1024.0;
  }
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectAllSongsNode(benchmark::State& state) {
  Window& w = window();
  LibraryTree& tree = w.frame->libraryView()->tree();
  SongList& songs = w.frame->libraryView()->songList();
  for (auto _ : state) {
    state.PauseTiming();
    // Selecting the root first, untimed, makes every timed step a real switch to the all-songs
    // node rather than a reselection.
    tree.selectTreeItem(tree.pcLibrary().rootItem());
    QCoreApplication::processEvents();
    state.ResumeTiming();
    tree.selectTreeItem(tree.pcLibrary().allSongsItem());
    // repaint paints synchronously, so drawing the 32,767 rows falls inside the timed span.
    w.frame->repaint();
    if (songs.songs().rowCount() != kSongs) state.SkipWithError("songs missing");
  }
}
BENCHMARK(BM_SelectAllSongsNode)->Unit(benchmark::kMillisecond);

void BM_SelectAllAndContextMenu(benchmark::State& state) {
  Window& w = window();
  LibraryTree& tree = w.frame->libraryView()->tree();
  SongList& songs = w.frame->libraryView()->songList();
  // The all-songs node is selected once, untimed, so each iteration only measures select-all and
  // the menu.
  tree.selectTreeItem(tree.pcLibrary().allSongsItem());
  QCoreApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    songs.clearSelection();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    songs.selectAll();
    w.frame->libraryView()->commands().showSongListPopup(songs.mapToGlobal(QPoint(40, 40)));
    // The popup is looked up as a child of the song list. Repainting it puts its drawing inside
    // the timed span.
    QMenu* menu = songs.findChild<QMenu*>();
    if (!menu) state.SkipWithError("no menu");
    else menu->repaint();
    // The selection check and the menu's close are untimed, so the next iteration starts with no
    // menu open.
    state.PauseTiming();
    if (songs.selectedCount() != kSongs) state.SkipWithError("not all selected");
    if (menu) menu->close();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllAndContextMenu)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The child branch comes before makeMachine, so the child reuses the parent's machine instead of
  // building another library.
  if (argc > 1 && std::strcmp(argv[1], "--first-paint") == 0) {
    win::SelectMachine(::getenv("KL570_MACHINE") ? ::getenv("KL570_MACHINE") : "");
    return firstPaint(argc, argv);
  }
  std::string machine = makeMachine();
  if (machine.empty()) {
    std::fprintf(stderr, "bench_library_window: cannot prepare the machine\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The frame is destroyed here while the QApplication still exists, before the temporary machine
  // folder is removed.
  window().frame.reset();
  std::filesystem::remove_all(machine);
  return 0;
}
