// Pendrel without the rights an update needs: when pkexec and the kit's
// polkit action can give them, it asks whether to start itself again
// through pkexec, with its arguments and the user's display, and ends once
// that one runs; otherwise the rights message as before.
#include "updater/app/rights_restart.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"
#include "updater/app/kv_front_end.h"
#include "updater/app/kv_main_dialog.h"
#include "updater/app/kv_recovery_window.h"
#include "updater/app/updater_app.h"

namespace pendrel {
namespace {

// The path stands both as the program and inside the action's exec.path annotation; the cases
// below expect no restart once the two differ.
const std::string kProgram = "/usr/local/bin/Pendrel";

// A place where every condition for the restart holds; each test clears or changes one field to
// see that condition's effect.
RightsRestartPlace installedPlace() {
  RightsRestartPlace place;
  place.pkexec = "/usr/bin/pkexec";
  place.program = kProgram;
  place.action = "<action id=\"org.kl570.pendrel\">\n    <annotate key=\"org.freedesktop.policykit.exec.path\">" +
                 kProgram + "</annotate>\n";
  place.display = ":0";
  place.xauthority = "/home/me/.Xauthority";
  return place;
}

TEST(PkexecRestart, TheSameArgumentsOnTheUsersDisplay) {
  // The wide arguments follow pkexec and the program unchanged and in order, the one with a space
  // kept as a single element; the display and its authority go into the environment.
  std::optional<ProcessStart> start = PkexecRestart(installedPlace(), {L"/log", L"C:\\update log.txt", L"/format"});
  ASSERT_TRUE(start);
  EXPECT_EQ(start->argv,
            (std::vector<std::string>{"/usr/bin/pkexec", kProgram, "/log", "C:\\update log.txt", "/format"}));
  EXPECT_EQ(start->environment,
            (std::map<std::string, std::string>{{"DISPLAY", ":0"}, {"XAUTHORITY", "/home/me/.Xauthority"}}));

  // Without a display the environment is expected to be empty: XAUTHORITY is dropped too, although
  // it is still set.
  RightsRestartPlace terminal = installedPlace();
  terminal.display.clear();
  start = PkexecRestart(terminal, {});
  ASSERT_TRUE(start);
  EXPECT_EQ(start->argv, (std::vector<std::string>{"/usr/bin/pkexec", kProgram}));
  EXPECT_TRUE(start->environment.empty());
}

TEST(PkexecRestart, NotOfferedWithoutWhatItNeeds) {
  struct Case {
    const char* what;
    void (*change)(RightsRestartPlace&);
  };
  // Each case takes one requirement away from an otherwise complete place, so no restart may be
  // offered.
  const Case cases[] = {
      {"no pkexec", [](RightsRestartPlace& p) { p.pkexec.clear(); }},
      {"no action installed", [](RightsRestartPlace& p) { p.action.clear(); }},
      {"the action names another Pendrel", [](RightsRestartPlace& p) { p.program = "/work/build/updater/Pendrel"; }},
      {"started by pkexec already", [](RightsRestartPlace& p) { p.raisedAlready = true; }},
  };
  for (const Case& c : cases) {
    RightsRestartPlace place = installedPlace();
    c.change(place);
    EXPECT_FALSE(PkexecRestart(place, {L"/format"})) << c.what;
  }
}

// Records each start instead of running it and reports success or failure as `works` says, so a
// test can make pkexec fail to start.
class RecordingStarter : public ProcessStarter {
 public:
  bool Start(const ProcessStart& process) override {
    started.push_back(process);
    return works;
  }
  bool works = true;
  std::vector<ProcessStart> started;
};

// Answers every question as told and records the boxes.
class AnsweringFrontEnd : public KvFrontEnd {
 public:
  // Only questions get the chosen answer; any other box returns 1.
  int ShowMessage(int kind, const std::wstring&, const std::wstring& detail, win::HWND) override {
    kinds.push_back(kind);
    details.push_back(detail);
    return kind == kKvQuestion ? answer : 1;
  }
  std::unique_ptr<KvRecoveryWindow> CreateRecoveryWindow(CUpdaterApp&) override { return nullptr; }
  std::unique_ptr<KvMainDialog> CreateMainDialog(CUpdaterApp&) override { return nullptr; }
  bool PumpMessages() override { return false; }
  bool BringWindowForward(const std::vector<std::wstring>&) override { return false; }

  // restartWithRights starts the program only on 6; any other answer (7 in the "No" case) ends
  // without a start.
  int answer = 6;
  std::vector<int> kinds;
  std::vector<std::wstring> details;
};

struct FlowCase {
  const char* what;
  std::vector<std::wstring> arguments;
  RightsRestartPlace place;
  int answer;
  bool starterWorks;
  std::vector<int> boxes;  // their kinds, in order
  // Whether the starter is expected to have received exactly one start.
  bool started;
  int exitStatus;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.what; }

class RightsFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(RightsFlow, AsksStartsAndEnds) {
  const FlowCase& c = GetParam();
  sim::MachineSpec spec;
  // A user who is no administrator is what leads InitInstance into the rights branch.
  spec.settings.administrator = false;
  kltest::TempMachine machine(spec);
  AnsweringFrontEnd frontEnd;
  frontEnd.answer = c.answer;
  RecordingStarter starter;
  starter.works = c.starterWorks;
  CUpdaterApp app(frontEnd, c.arguments);
  // Set before InitInstance, because restartWithRights falls back to this computer's place and the
  // system starter only while these are unset.
  app.SetRightsRestart(c.place, starter);
  app.InitInstance();
  EXPECT_EQ(frontEnd.kinds, c.boxes);
  ASSERT_EQ(starter.started.size(), c.started ? 1u : 0u);
  if (c.started) {
    // The log path passed as an argument ends the started command, so the arguments are handed
    // over.
    EXPECT_EQ(starter.started[0].argv.back(), "C:\\u.log");
    EXPECT_NE(frontEnd.details[0].find(L"through pkexec?"), std::wstring::npos);
  }
  // A completed hand-over gives 0; every other case ends with the rights code and gives 1.
  EXPECT_EQ(app.ExitStatus(), c.exitStatus);
}

RightsRestartPlace nothingInstalled() {
  RightsRestartPlace place = installedPlace();
  place.pkexec.clear();
  return place;
}

// Yes starts and exits 0; No only asks; PkexecWillNotStart asks, tries the start, then shows an
// error; /unattended is expected to skip the question; without pkexec only the error box appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, RightsFlow,
    ::testing::Values(
        FlowCase{"Yes", {L"/log", L"C:\\u.log"}, installedPlace(), 6, true, {kKvQuestion}, true, 0},
        FlowCase{"No", {L"/log", L"C:\\u.log"}, installedPlace(), 7, true, {kKvQuestion}, false, 1},
        FlowCase{"PkexecWillNotStart", {L"/log", L"C:\\u.log"}, installedPlace(), 6, false, {kKvQuestion, kKvError},
                 true, 1},
        FlowCase{"Unattended", {L"/unattended"}, installedPlace(), 6, true, {kKvError}, false, 1},
        FlowCase{"NoPkexec", {L"/log", L"C:\\u.log"}, nothingInstalled(), 6, true, {kKvError}, false, 1}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pendrel
