/*
 * Tests the conversion of filter strings and where the pickers open. PickerWatch polls every 10 ms
 * for a modal QFileDialog. When it finds one, it records the dialog's folder and sidebar places
 * and then rejects it, so each picker call returns an empty result. The watch's timer is a member
 * and stops when the watch goes out of scope. Each test block therefore gets its own watch and its
 * own record of what the picker showed.
 */
#include "platform/ui/qt_interaction.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>

#include "platform/testing/temp_machine.h"
#include "platform/ui/tests/ui_test_main.h"

namespace {

// What the next picker showed as it opened; it is cancelled at once, as by
// its Cancel button.
struct PickerSeen {
  QString folder;
  QList<QUrl> places;
};

class PickerWatch {
 public:
  explicit PickerWatch(PickerSeen& seen) {
    // The timer fires inside the dialog's own event loop, which is how the dialog can be read and
    // closed while exec blocks.
    QObject::connect(&timer_, &QTimer::timeout, [&seen] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen.folder = QDir(dialog->directory()).absolutePath();
      seen.places = dialog->sidebarUrls();
      dialog->reject();
    });
    timer_.start(10);
  }

 private:
  QTimer timer_;
};

// Folders are compared in absolute form, so the expected path and the dialog's directory match.
QString folderOf(const std::string& hostPath) { return QDir(QString::fromStdString(hostPath)).absolutePath(); }

TEST(QtInteraction, FiltersInTheKitsFormBecomeNameFilters) {
  struct Case {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"M3U Files(*.m3u)|*.m3u;||", {"M3U Files(*.m3u) (*.m3u)"}},
      {"MP3 files (*.mp3)|*.mp3|All files (*.*)|*.*", {"MP3 files (*.mp3) (*.mp3)", "All files (*.*) (*.*)"}},
      {"Music|*.mp3;*.wma||", {"Music (*.mp3 *.wma)"}},
      {"", {}},
      {"Lonely", {}},
  };
  // An empty filter and a description with no pattern both produce no name filters.
  for (const Case& c : cases) EXPECT_EQ(ui::NameFiltersOf(c.filter), c.expected) << c.filter;
}

}  // namespace

namespace {

TEST(QtInteraction, PickersOpenInTheMachinesCurrentFolderWithItsDrivesBeside) {
  uitest::Application();
  kltest::TempMachine machine;
  // Writing the file creates C:\Music, so the picker has that folder to open.
  machine.writeFile("C:\\Music\\a.mp3", "x");
  ui::QtInteraction interaction;
  QString driveC = folderOf(machine.hostPath("C:\\"));
  {
    PickerSeen seen;
    PickerWatch watch(seen);
    EXPECT_FALSE(interaction.pickFolder("Choose a folder")) << "cancelled";
    // With no folder named, the picker uses the machine's current directory, which here is the
    // host folder of C:.
    EXPECT_EQ(seen.folder, driveC) << "not the host folder the program was started from";
    EXPECT_TRUE(seen.places.contains(QUrl::fromLocalFile(driveC)));
  }
  struct Case {
    const char* initialFolder;
    std::string expected;
  } cases[] = {{"", machine.hostPath("C:\\")}, {"C:\\Music\\", machine.hostPath("C:\\Music")}};
  for (const Case& c : cases) {
    PickerSeen seen;
    PickerWatch watch(seen);
    win::FilePickRequest request;
    request.initialFolder = c.initialFolder;
    request.filter = "MP3 files (*.mp3)|*.mp3||";
    EXPECT_TRUE(interaction.pickFiles(request).empty());
    EXPECT_EQ(seen.folder, folderOf(c.expected)) << c.initialFolder;
    EXPECT_TRUE(seen.places.contains(QUrl::fromLocalFile(driveC)));
  }
}

}  // namespace
