// kl570's command line as people mistype it: each bad line ends with exit
// status 2 and a message that names the problem; every command has its
// own --help; --version answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;
using kl570_test::CommandRun;
using kl570_test::ShellQuoted;

// Every test in this suite shares one machine folder, made once before the first test and removed
// after the last; the process id in its name keeps two runs of this binary from sharing a folder.
class CommandLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("kl570-cli-" + std::to_string(::getpid()));
    // Clears a folder left behind by an earlier run that had the same process id, so machine init
    // starts from nothing.
    fs::remove_all(folder_);
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string())).status, 0);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  // Puts the tool and --machine in front of the arguments. Standard input comes from /dev/null, so
  // a command that asks a question reads end-of-file instead of waiting on the terminal.
  static CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(folder_.string()) + " " + args +
                           " </dev/null");
  }
  static fs::path folder_;
};
// The static member's definition, filled in by SetUpTestSuite.
fs::path CommandLineTest::folder_;

TEST_F(CommandLineTest, BadLinesEndWithStatusTwoAndSayWhy) {
  // Each message only has to appear somewhere in the output, so a case such as "--rate: takes
  // 8000, 11025" checks only the start of a longer list of choices.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"library show --jsn", "unknown option --jsn for kl570 library show (did you mean --json?)"},
      {"librray show", "unknown command librray (did you mean library?)"},
      {"library shw", "unknown command library shw (did you mean show?)"},
      {"library", "library needs one of: add remove show"},
      {"", "a command is missing"},
      {"make-mp3 'C:\\a.mp3' --genre Rockk", "--genre: takes a genre number from 0 to 147 or a genre's name"},
      {"make-mp3 'C:\\a.mp3' --rate 12345", "--rate: takes 8000, 11025"},
      {"make-mp3 'C:\\a.mp3' --bitrate 7", "--bitrate: takes 8, 16"},
      {"make-mp3 'C:\\a.mp3' --seconds x", "--seconds: takes seconds from 0.1 to 3600"},
      {"make-mp3 'C:\\a.mp3' 'C:\\b.mp3'", "too many arguments for kl570 make-mp3"},
      {"make-mp3", "make-mp3 needs PATH"},
      {"player download --list", "option --list needs its value NAME"},
      {"player download --list --all", "option --list needs its value NAME"},
      {"vplayer add --kind floppy", "--kind: takes disk or flash"},
      {"vplayer add --size lots", "--size: takes a size such as 64M"},
      {"vplayer add --vid 12345", "--vid: takes a hexadecimal id up to ffff"},
      {"vplayer show --player -1", "--player: takes a whole number from 0 to 99"},
      {"machine init /tmp/x --os vista", "--os: takes 95, 98, me, nt4, 2000 or xp"},
      {"machine init /tmp/x --codepage 65001", "--codepage: takes 874, 932"},
      {"fw make-components /tmp/x --product 1.2", "--product: takes a version such as 1.2.3"},
      {"cd rip --tracks 1,x", "--tracks: takes track numbers such as 1,3"},
      {"lst dump a b", "too many arguments for kl570 lst dump"},
      {"lst dump a -- b", "too many arguments for kl570 lst dump"},
      {"--json library show", "option --json comes after the command: kl570 library show --json"},
  };
  // On a failure the message shows the command line and the whole output, so the case that broke
  // can be seen.
  for (const Case& c : cases) {
    CommandRun run = kl570(c.line);
    EXPECT_EQ(run.status, 2) << c.line << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.line << "\n" << run.out;
  }
}

TEST_F(CommandLineTest, EveryCommandHasItsHelpAndTheKitItsVersion) {
  CommandRun overview = kl570("--help");
  ASSERT_EQ(overview.status, 0);
  // Each command line of the overview opens its own help.
  std::size_t commands = 0;
  std::istringstream lines(overview.out);
  for (std::string line; std::getline(lines, line);) {
    // Keeps lines that start with exactly two spaces. It skips option lines, which start with "
    // --", and wrapped lines, which start with three or more spaces.
    if (line.rfind("  ", 0) != 0 || line.rfind("  --", 0) == 0 || line.rfind("   ", 0) == 0) continue;
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    // completion is skipped here and run on its own further down.
    if (first == "completion") continue;
    // The second word counts as part of the command only when it starts with a lowercase letter.
    // For example, "  library add ..." gives "library add", while "  make-mp3 PATH ..." gives only
    // "make-mp3". The cast to unsigned char keeps std::islower defined for bytes above 127.
    std::string command = first + (second.empty() || !std::islower(static_cast<unsigned char>(second[0])) ? "" : " " + second);
    CommandRun help = kl570(command + " --help");
    EXPECT_EQ(help.status, 0) << command;
    // rfind with position 0 equal to 0 means the help text starts with this usage line.
    EXPECT_EQ(help.out.rfind("usage: kl570 " + command, 0), 0u) << command << "\n" << help.out;
    ++commands;
  }
  // Fails if the overview parsing matched only a few lines, which would leave most commands
  // untested.
  EXPECT_GT(commands, 40u);
  CommandRun version = kl570("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kl570 ", 0), 0u);
  CommandRun completion = kl570("completion bash");
  EXPECT_NE(completion.out.find("complete -F _kl570 kl570"), std::string::npos);
  // bash -n reads the script without running it, so this step checks only that the completion
  // script parses.
  EXPECT_EQ(kl570_test::Run("bash -n -c " + ShellQuoted(completion.out)).status, 0);
}

// Status 1 is for input that is well formed but wrong, as opposed to status 2 for a bad command
// line. Each message must name the file it is about.
TEST_F(CommandLineTest, WrongInputsExitOneAndSayWhatAndWhere) {
  fs::path text = folder_ / "notes.txt";
  std::ofstream(text) << "root:x:0:0:root:/root:/bin/bash\n";
  // A list file whose header promises records of another size.
  std::string damaged(116, '\0');
  // The bytes at offsets 4 and 6 match the values the end-to-end test reads from a real list file.
  // Offset 8, which that test finds set to the 386-byte record width, is given 7 here.
  damaged.replace(0, 4, "LIST");
  damaged[4] = 1;
  damaged[6] = 116;
  damaged[8] = 7;
  fs::path list = folder_ / "damaged.lst";
  std::ofstream(list, std::ios::binary) << damaged;
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"lst dump " + ShellQuoted(text.string()), "not a list file: " + text.string() + " does not start with \"LIST\""},
      {"lst dump " + ShellQuoted(list.string()), list.string() + " is damaged: the music manager would set it aside"},
      {"lst dump " + ShellQuoted((folder_ / "none.lst").string()), "cannot read " + (folder_ / "none.lst").string()},
      {"fw probe", "player       not found: "},
      // After "--" a word that starts with a dash is a file name.
      {"lst dump -- -none.lst", "cannot read -none.lst"},
  };
  for (const Case& c : cases) {
    CommandRun run = kl570(c.line);
    EXPECT_EQ(run.status, 1) << c.line << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.line << "\n" << run.out;
    // No message may show a raw negative code.
    EXPECT_EQ(run.out.find("code -"), std::string::npos) << c.line << "\n" << run.out;
  }
}

}  // namespace
