// Agent, the tray helper, as its own process on a simulated machine and as
// the window whose menu opens the music manager and quits.
#include "components/agent/agent_window.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QProcess>
#include <QTimer>

#include "music/ui/c_main_frame.h"
#include "music/ui/frame_ids.h"
#include "music/ui/tests/kit_machine.h"
#include "music/ui/virelo_startup.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/ansi_text.h"
#include "platform/win/window_directory.h"

namespace {

using namespace virelo;

constexpr int kWaitMs = 15000;

const win::ProgramEntry* program(const std::string& name) {
  static std::vector<win::ProgramEntry> programs;
  programs = win::CurrentMachine().programs();
  for (const win::ProgramEntry& p : programs)
    if (p.name == name) return &p;
  return nullptr;
}

win::HWND agentWindow() { return win::FindWindowA(agent::kAgentClass, nullptr); }

win::HWND vireloWindow() {
  win::HWND w = win::FindWindowA(nullptr, "Virelo List");
  return w ? w : win::FindWindowA(nullptr, "Virelo Player");
}

// Asks a program's window to close and waits until it has gone.
bool closeAndWait(win::HWND window, const std::function<win::HWND()>& find) {
  win::PostMessageA(window, win::WM_CLOSE, 0, 0);
  return uitest::WaitUntil([&] { return find() == nullptr; }, kWaitMs);
}

TEST(Agent, StartedByTheMusicManagerItsWindowGreysRunAgentUntilItIsClosed) {
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = StartVirelo(app, {});
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->commandEnabled(kRunAgentCommand));
  frame->onCommand(kRunAgentCommand);
  ASSERT_TRUE(uitest::WaitUntil([] { return agentWindow() != nullptr; }, kWaitMs));
  win::HWND agent = agentWindow();
  win::DWORD agentProcess = 0;
  win::GetWindowThreadProcessId(agent, &agentProcess);
  EXPECT_NE(agentProcess, static_cast<win::DWORD>(::getpid()));
  EXPECT_FALSE(frame->commandEnabled(kRunAgentCommand));

  // One runs at a time: a second Agent finds the first and ends at once.
  const win::ProgramEntry* entry = program("Agent");
  ASSERT_TRUE(entry && !entry->hostBinary.empty());
  QProcess second;
  second.start(QString::fromStdString(entry->hostBinary), {});
  ASSERT_TRUE(second.waitForStarted());
  ASSERT_TRUE(uitest::WaitUntil([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(agentWindow(), agent);

  // WM_CLOSE (as Update sends it) ends the Agent.
  ASSERT_TRUE(closeAndWait(agent, agentWindow));
  EXPECT_TRUE(frame->commandEnabled(kRunAgentCommand));
}

TEST(Agent, ItsMenuOpensTheMusicManagerOrBringsItBackAndQuits) {
  uitest::KitMachine machine;
  const win::ProgramEntry* virelo = program("Virelo");
  ASSERT_NE(virelo, nullptr);
  agent::AgentWindow window(std::string(win::FolderOf(virelo->windowsPath)), win::GetACP());
  ASSERT_TRUE(window.registered());
  EXPECT_NE(agentWindow(), nullptr);
  auto* menu = window.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  QList<QAction*> items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items.push_back(action);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), "Open Virelo");
  EXPECT_EQ(items[1]->text(), "Quit");

  // No music manager runs: the first item starts one.
  ASSERT_EQ(vireloWindow(), nullptr);
  items[0]->trigger();
  ASSERT_TRUE(uitest::WaitUntil([] { return vireloWindow() != nullptr; }, kWaitMs));
  win::HWND running = vireloWindow();
  // It runs, minimised: the item brings that one back rather than start another.
  win::ShowWindow(running, win::SW_SHOWMINIMIZED);
  ASSERT_TRUE(uitest::WaitUntil([&] { return win::IsIconic(running) == win::TRUE; }, kWaitMs));
  items[0]->trigger();
  EXPECT_FALSE(win::IsIconic(running));
  EXPECT_EQ(vireloWindow(), running);
  ASSERT_TRUE(closeAndWait(running, vireloWindow));

  // Quit ends the Agent's event loop.
  QTimer::singleShot(0, items[1], &QAction::trigger);
  QTimer never;
  never.setSingleShot(true);
  never.callOnTimeout([] { QCoreApplication::exit(2); });
  never.start(kWaitMs);
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace
