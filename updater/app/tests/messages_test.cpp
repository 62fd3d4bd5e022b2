// How the application words a result code: the main and detail texts of
// each special code, the kind of box, and the box that no-questions mode
// leaves out; the log entry in the log's language.
#include <gtest/gtest.h>

#include <functional>

#include "platform/testing/temp_machine.h"
#include "platform/win/ioctl.h"
#include "platform/win/paths.h"
#include "tools/kl570/fw_components.h"
#include "updater/app/kv_front_end.h"
#include "updater/app/kv_recovery_window.h"
#include "updater/app/kv_main_dialog.h"
#include "updater/app/updater_app.h"
#include "updater/device/kv_updater.h"

namespace pendrel {
namespace {

// One recorded message box: the kind the application asked for, and its main and detail texts.
struct Box {
  int kind;
  std::wstring text, detail;
};

// A recovery window that shows nothing.
class QuietRecoveryWindow : public KvRecoveryWindow {
 public:
  using KvRecoveryWindow::KvRecoveryWindow;
  void Hide() override {}

 protected:
  // Every show operation does nothing, so the search runs without any visible window.
  void showTitle(const std::wstring&) override {}
  void showText(const std::wstring&) override {}
  void showAnimation(bool) override {}
  void showBar(bool, std::int32_t, std::int32_t) override {}
  void showCancelText(const std::wstring&) override {}
};

// Records the boxes, and presses Cancel at the first pause of the search
// (the machine has the firmware files but no player), so that the start-up
// runs whole.
class RecordingFrontEnd : public KvFrontEnd {
 public:
  // Returns 1 for every box, so every question the application asks gets the same answer.
  int ShowMessage(int kind, const std::wstring& text, const std::wstring& detail, win::HWND) override {
    boxes.push_back({kind, text, detail});
    return 1;
  }
  // A cancel callback bound to this app is kept for later pumps. The window itself is moved out to
  // the caller, which leaves recovery null.
  std::unique_ptr<KvRecoveryWindow> CreateRecoveryWindow(CUpdaterApp& app) override {
    recovery = std::make_unique<QuietRecoveryWindow>(app);
    cancel = [&app] { app.SetCancel(); };
    return std::move(recovery);
  }
  std::unique_ptr<KvMainDialog> CreateMainDialog(CUpdaterApp&) override { return nullptr; }
  // Every pump presses Cancel once a recovery window has been created; before that it only returns
  // true.
  bool PumpMessages() override {
    if (cancel) cancel();
    return true;
  }
  bool BringWindowForward(const std::vector<std::wstring>&) override { return false; }

  std::vector<Box> boxes;
  std::unique_ptr<KvRecoveryWindow> recovery;
  std::function<void()> cancel;
};

// An empty prefix matches every string, which the cases with an empty expected text rely on.
bool startsWith(const std::wstring& s, const std::wstring& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

class Messages : public ::testing::Test {
 protected:
  // The whole start-up, one round of the search, and Cancel.
  void start(std::vector<std::wstring> arguments, win::LANGID language = 0x0409) {
    sim::MachineSpec spec;
    // The user language the application sees; the German-user test passes 0x0407 instead of the
    // default.
    spec.settings.userLangId = language;
    machine = std::make_unique<kltest::TempMachine>(spec);
    const auto& files = kl570::FirmwareComponents();
    // Every component file gets the same two version triples, so the folder holds a complete
    // firmware set while the machine has no player.
    for (std::size_t i = 0; i < files.size(); ++i)
      machine->writeFile("C:\\fw\\" + files[i].fileName, kl570::ComponentFileBytes(files[i], i, {1, 1, 0}, {1, 1, 0}));
    win::SetCurrentDirectoryA("C:\\fw");
    app = std::make_unique<CUpdaterApp>(frontEnd, std::move(arguments));
    app->InitInstance();
    // The streamed text is evaluated only when the assertion fails, so boxes[0] then exists; its
    // wide text is narrowed character by character.
    ASSERT_TRUE(frontEnd.boxes.empty()) << std::string(frontEnd.boxes[0].text.begin(), frontEnd.boxes[0].text.end());
    // Start-up must have ended through the Cancel pressed by PumpMessages.
    ASSERT_TRUE(app->Cancelled());
  }
  // The updater's error record, which the tests fill before asking for a message.
  CKvErrorInfo& errors() { return *app->Updater().m_errorInfo; }

  void TearDown() override {
    // The application goes first, while the simulated machine it was built on still exists.
    app.reset();
    machine.reset();
  }

  std::unique_ptr<kltest::TempMachine> machine;
  RecordingFrontEnd frontEnd;
  std::unique_ptr<CUpdaterApp> app;
};

TEST_F(Messages, SpecialCodesHaveTheirTexts) {
  start({});
  CKvBase component("CKvFwComponent");
  struct Case {
    std::int32_t code;
    std::wstring text;    // the main text starts so
    std::wstring detail;  // the detail starts so
    std::wstring message = L"";  // the error record's message
  } cases[] = {
      {-11, L"The firmware file kvrxsys.sb could not be opened.", L""},
      {-23, L"The player reported an error.", L"Player message: medium error", L"medium error"},
      {-25, L"System message: ", L""},
      {-37, L"", L"System message: The system cannot write to the specified device."},
      {-31, L"The player's drive could not be locked.", L"System message: The system cannot write"},
      {-32, L"The player's drive could not be unlocked.", L"System message: The system cannot write"},
      {-64, L"An unexpected error occurred.", L"System message: "},
      {-61, L"Unable to load resource dll: kvrx9999.dll", L"System message: ", L"kvrx9999.dll"},
      {5, L"An unknown error occurred.", L""},
      {-70, L"An unknown error occurred.", L""},
      {-22, L"No player was found.", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case records its message and a component, then sets its code with ERROR_WRITE_FAULT, so
    // a detail that quotes the system message shows that fault's text.
    errors().Record(c.message, component);
    errors().Record(component, 3);
    errors().Set(c.code, win::ERROR_WRITE_FAULT);
    std::wstring text, detail;
    app->ComposeMessage(c.code, text, detail, false);
    EXPECT_TRUE(startsWith(text, c.text)) << std::string(text.begin(), text.end());
    EXPECT_TRUE(startsWith(detail, c.detail)) << std::string(detail.begin(), detail.end());
    // An empty expected detail requires an empty detail, since startsWith with an empty prefix
    // would accept anything.
    EXPECT_EQ(detail.empty(), c.detail.empty());
    // The main text is never empty, even for -37, whose expected prefix is empty.
    EXPECT_FALSE(text.empty());
  }
}

TEST_F(Messages, BoxKinds) {
  start({});
  struct Case {
    std::int32_t code;
    int kind;  // -1: no box
  } cases[] = {{0, -1}, {-53, kKvWarning}, {-54, kKvWarning}, {-43, kKvInformation}, {-22, kKvError}, {-57, kKvError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    frontEnd.boxes.clear();
    // A null window handle; code 0 must show no box at all.
    app->ReportError(c.code, nullptr);
    if (c.kind < 0) {
      EXPECT_TRUE(frontEnd.boxes.empty());
    } else {
      ASSERT_EQ(frontEnd.boxes.size(), 1u);
      EXPECT_EQ(frontEnd.boxes[0].kind, c.kind);
    }
  }
}

TEST_F(Messages, NoQuestionsLeavesOutTheInformationBoxButLogsIt) {
  start({L"/noquestions", L"/log", L"C:\\up.log"});
  app->ReportError(-43, nullptr);
  app->ReportError(-57, nullptr, true);
  // Neither call may show a box here, yet both texts must reach the log.
  EXPECT_TRUE(frontEnd.boxes.empty());
  std::string log = machine->readFile("C:\\up.log");
  // Matched from the colon on, so whatever comes before the text on the line does not matter.
  EXPECT_NE(log.find(": The player's media table could not be read."), std::string::npos) << log;
  // This match includes the CRLF that ends the entry, so the text must be complete.
  EXPECT_NE(log.find(": The firmware read back from the player differs from the file.\r\n"), std::string::npos)
      << log;
}

TEST_F(Messages, EnglishLogBesideAGermanUser) {
  start({L"/log", L"english", L"C:\\de.log"}, 0x0407);
  app->ReportError(-22, nullptr);
  ASSERT_EQ(frontEnd.boxes.size(), 1u);
  // The box follows the user's language, so it must differ from the English text, while the log
  // asked for in English must hold the English text.
  EXPECT_NE(frontEnd.boxes[0].text, L"No player was found.");
  EXPECT_NE(machine->readFile("C:\\de.log").find(": No player was found.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pendrel
