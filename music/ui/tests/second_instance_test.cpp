// Two Virelo processes on one machine: the second hands its command line to
// the first and ends.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <thread>

#include "music/core/music_collection.h"
#include "music/core/settings_store.h"
#include "music/core/virelo_library_services.h"
#include "music/ui/tests/kit_machine.h"
#include "platform/win/window_directory.h"

namespace {

constexpr int kWaitMs = 30000;

QProcess* startVirelo(const uitest::KitMachine& machine, const QStringList& arguments) {
  auto* process = new QProcess;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("KL570_MACHINE", QString::fromStdString(machine.folder()));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process->setProcessEnvironment(environment);
  process->start(VIRELO_BINARY, arguments);
  return process;
}

win::HWND waitForWindow(const char* title) {
  for (int i = 0; i < kWaitMs / 10; ++i) {
    if (win::HWND w = win::FindWindowA(nullptr, title)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

TEST(SecondInstance, HandsAnOpenRequestToTheFirstAndEnds) {
  uitest::Application();
  uitest::KitMachine machine;
  ASSERT_EQ(machine.kl570("make-mp3 'C:\\My Music\\a song.mp3' --seconds 1 --title Hello"), 0);
  std::unique_ptr<QProcess> first(startVirelo(machine, {}));
  ASSERT_TRUE(first->waitForStarted(kWaitMs));
  win::HWND window = waitForWindow("Virelo List");
  ASSERT_NE(window, nullptr);

  // A second copy without arguments brings the first to the front and ends.
  std::unique_ptr<QProcess> plain(startVirelo(machine, {}));
  ASSERT_TRUE(plain->waitForFinished(kWaitMs));
  EXPECT_EQ(plain->exitCode(), 0);
  // A second copy with /open and a quoted path with a blank in it.
  std::unique_ptr<QProcess> second(startVirelo(machine, {"/open", "C:\\My Music\\a song.mp3"}));
  ASSERT_TRUE(second->waitForFinished(kWaitMs));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(waitForWindow("Virelo List"), window) << "still the first copy's window";
  EXPECT_FALSE(virelo::ReadXData()) << "a second copy writes none of the running copy's settings";

  // The first copy saves its library when it closes.
  EXPECT_TRUE(win::PostMessageA(window, win::WM_CLOSE, 0, 0));
  ASSERT_TRUE(first->waitForFinished(kWaitMs));
  EXPECT_EQ(first->exitCode(), 0);
  virelo::VireloApp app("C:\\Program Files\\Virelo\\Virelo.exe", 0x0409);
  virelo::VireloLibraryServices services(app);
  virelo::MusicCollection pc(services);
  pc.setup(virelo::CollectionKind::PcLibrary, 0);
  pc.load("PC");
  ASSERT_EQ(pc.songCount(), 1);
  EXPECT_STREQ(pc.songAt(0)->path, "C:\\My Music\\a song.mp3");
}

}  // namespace
