#include "music/ui/tests/kit_machine.h"

#include <stdlib.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/win/machine.h"
#include "platform/win/paths.h"

namespace uitest {
namespace {

// Long enough for any kl570 command of the tests on any machine.
constexpr int kKl570TimeoutMs = 300000;

}  // namespace

QApplication& Application() {
  static int argc = 1;
  static char name[] = "virelo_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

KitMachine::KitMachine(const std::string& language) {
  // kl570 runs beside the event loop (kl570() below).
  Application();
  std::string base = std::filesystem::temp_directory_path().string() + "/kl570-ui-XXXXXX";
  if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = base;
  std::string command = std::string(KL570_BINARY) + " machine init '" + folder_ + "' --os xp --lang " + language +
                        " >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("kl570 machine init failed");
  win::SelectMachine(folder_);
  // Libraries the music manager loads (usb.dll) carry their own platform
  // and find the machine as a program does.
  ::setenv("KL570_MACHINE", folder_.c_str(), 1);
  // The tests are the music manager: its program folder, list file and texts.
  win::SetProgramIdentity("Virelo");
}

KitMachine::~KitMachine() {
  ::unsetenv("KL570_MACHINE");
  win::SelectMachine("");
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

int KitMachine::runKl570(const std::string& arguments, std::string* output) const {
  // The event loop runs meanwhile: kl570 may send to this process's
  // windows (an eject asks them first) and waits for their answers.
  QProcess process;
  if (!output) process.setStandardOutputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  std::string command = std::string(KL570_BINARY) + " --machine '" + folder_ + "' " + arguments;
  process.start("/bin/sh", {"-c", QString::fromStdString(command)});
  if (!process.waitForStarted()) return -1;
  bool ended = WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kKl570TimeoutMs);
  if (!ended) {
    process.kill();
    process.waitForFinished();
  }
  if (output) *output = process.readAllStandardOutput().toStdString();
  return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int KitMachine::kl570(const std::string& arguments) const { return runKl570(arguments, nullptr); }

std::string KitMachine::kl570Output(const std::string& arguments) const {
  std::string out;
  runKl570(arguments, &out);
  return out;
}

std::string KitMachine::hostPath(const std::string& windowsPath) const { return win::HostPathOf(windowsPath); }

std::string KitMachine::addAudioCd(const std::string& seconds) const {
  std::string disc = folder_ + "/disc";
  std::string tracks = std::to_string(std::count(seconds.begin(), seconds.end(), ',') + 1);
  if (kl570("vcd make-disc '" + disc + "' --tracks " + tracks + " --seconds " + seconds) != 0 ||
      kl570("vcd add '" + disc + "/disc.ini' --letter F") != 0)
    return {};
  std::string id = kl570Output("cd discid");
  id = id.substr(0, id.find_first_of(" \n"));
  return id.size() == 8 ? id : std::string{};
}

}  // namespace uitest
