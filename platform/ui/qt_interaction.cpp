/*
 * Shows the kit's message boxes and file pickers as Qt dialogs. Each entry point runs its dialog
 * through onUiThread: it runs directly on the UI thread or without an application, and otherwise
 * the calling thread blocks until the dialog closes. ANSI texts become QStrings on the way in, and
 * host paths chosen in a picker become Windows paths on the way out. Pickers open in the machine's
 * current folder. On a simulated machine, its drives are added to the sidebar.
 */
#include "platform/ui/qt_interaction.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#include "platform/ui/ansi_qt.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"

namespace ui {
namespace {

// Runs `work` on the user-interface thread and waits for it.
template <typename Work>
void onUiThread(Work work) {
  // With no application object, or when already on its thread, queuing would have nothing to run
  // it or would deadlock, so the work runs at once.
  if (!qApp || QThread::currentThread() == qApp->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

QMessageBox::Icon iconOf(win::UINT type) {
  // The icon is read from bits 4 to 7 of the type. Anything not listed shows no icon.
  switch (type & 0xF0) {
    case win::MB_ICONERROR: return QMessageBox::Critical;
    case win::MB_ICONQUESTION: return QMessageBox::Question;
    case win::MB_ICONWARNING: return QMessageBox::Warning;
    case win::MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

struct ButtonAnswer {
  QMessageBox::StandardButton button;
  int answer;
};

std::vector<ButtonAnswer> buttonsOf(win::UINT type) {
  // The button set is read from the low four bits of the type. Unknown sets fall back to a single
  // OK.
  switch (type & 0xF) {
    case win::MB_OKCANCEL: return {{QMessageBox::Ok, win::IDOK}, {QMessageBox::Cancel, win::IDCANCEL}};
    case win::MB_YESNOCANCEL:
      return {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}, {QMessageBox::Cancel, win::IDCANCEL}};
    case win::MB_YESNO: return {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}};
    case win::MB_RETRYCANCEL: return {{QMessageBox::Retry, win::IDRETRY}, {QMessageBox::Cancel, win::IDCANCEL}};
    default: return {{QMessageBox::Ok, win::IDOK}};
  }
}

// Where a picker opens: the folder the program names, else the process's
// current folder (on a simulated machine its C:\, not the host folder the
// program happened to be started from).
QString startFolder(const std::string& windowsFolder) {
  std::string folder = windowsFolder;
  if (folder.empty()) {
    char current[win::MAX_PATH];
    win::DWORD length = win::GetCurrentDirectoryA(sizeof current, current);
    // A length equal to or greater than the buffer means the path did not fit, so it is ignored
    // and the picker opens wherever Qt chooses.
    if (length > 0 && length < sizeof current) folder.assign(current, length);
  }
  return folder.empty() ? QString() : QString::fromStdString(win::HostPathOf(folder));
}

// On a simulated machine its drives join the places beside the folders, as
// My Computer lists them: one click to the player's disk or the CD. This
// computer's own places (home, the file system) stay as they are.
void addDrives(QFileDialog& dialog) {
  if (!win::CurrentMachine().simulated()) return;
  QList<QUrl> places = dialog.sidebarUrls();
  for (const win::DriveMapping& drive : win::CurrentMachine().drives()) {
    // Drives with no host folder cannot be shown. A drive already in the sidebar is not added a
    // second time.
    if (drive.hostFolder.empty()) continue;
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(drive.hostFolder));
    if (!places.contains(url)) places << url;
  }
  dialog.setSidebarUrls(places);
}

std::string windowsPath(const QString& hostPath) { return win::WindowsPathOf(hostPath.toStdString()); }

}  // namespace

QStringList NameFiltersOf(const std::string& filter) {
  // Parts are read in description and pattern pairs, and an empty description ends the list. For
  // example, "Music|*.mp3;*.wma||" splits to Music, "*.mp3;*.wma", "" and "", which gives "Music
  // (*.mp3 *.wma)" and then stops. A lone description with no pattern gives nothing.
  QStringList parts = FromAnsi(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

int QtInteraction::messageBox(win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
  // The answer stays IDCANCEL only if the lambda never runs.
  int answer = win::IDCANCEL;
  onUiThread([&] {
    QMessageBox box(iconOf(type), FromAnsi(caption), FromAnsi(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    auto buttons = buttonsOf(type);
    for (const ButtonAnswer& b : buttons) box.addButton(b.button);
    // The first button of each set is the default, for example Yes in MB_YESNO.
    box.setDefaultButton(buttons.front().button);
    auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    // Closing the box answers as its cancel button, or the only button.
    answer = buttons.size() == 1 ? buttons.front().answer : (buttons.size() == 2 && (type & 0xF) == win::MB_YESNO ? win::IDNO : win::IDCANCEL);
    for (const ButtonAnswer& b : buttons)
      if (b.button == clicked) answer = b.answer;
  });
  return answer;
}

std::vector<std::string> QtInteraction::pickFiles(const win::FilePickRequest& request) {
  std::vector<std::string> paths;
  onUiThread([&] {
    QFileDialog dialog(QApplication::activeWindow(), FromAnsi(request.title), startFolder(request.initialFolder));
    addDrives(dialog);
    dialog.setNameFilters(NameFiltersOf(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                    : (request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    if (!request.initialName.empty()) dialog.selectFile(FromAnsi(request.initialName));
    // A cancelled picker leaves the list empty.
    if (dialog.exec() != QDialog::Accepted) return;
    for (const QString& file : dialog.selectedFiles()) {
      // A selected file whose host path has no Windows path is dropped.
      std::string path = windowsPath(file);
      if (!path.empty()) paths.push_back(path);
    }
  });
  return paths;
}

std::optional<std::string> QtInteraction::pickFolder(const std::string& title) {
  std::optional<std::string> folder;
  onUiThread([&] {
    QFileDialog dialog(QApplication::activeWindow(), FromAnsi(title), startFolder({}));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    addDrives(dialog);
    // A folder picker opened with no folder named uses the machine's current folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    std::string path = windowsPath(dialog.selectedFiles().front());
    if (!path.empty()) folder = path;
  });
  return folder;
}

}  // namespace ui
