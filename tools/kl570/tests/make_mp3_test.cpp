// kl570 make-mp3 writes each tag text in an encoding that holds it, read
// back by mutagen as another program would, and by the kit itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::ReadAll;
using kl570_test::ShellQuoted;

// The tag's version, then the title, artist and album frames as "ID
// encoding text", one a line (no single quotes: the script goes through the
// shell in them).
const char* const kListFrames = R"(
import sys
import mutagen.id3 as id3
tag = id3.ID3(sys.argv[1])
print("version 2.%d" % tag.version[1])
for frame in tag.values():
    if frame.FrameID in ("TIT2", "TPE1", "TALB"):
        print(frame.FrameID, int(frame.encoding), frame.text[0])
)";

class MakeMp3 : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kl570-make-mp3-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) +
                              " --lang 0804").status,
              0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(folder_.string()) + " " + args);
  }

  fs::path folder_;
};

TEST_F(MakeMp3, WritesLatin1WhereItHoldsTheTextAndUtf16Elsewhere) {
  ASSERT_EQ(kl570("make-mp3 'C:\\Music\\a.mp3' --seconds 1 --title Björk --artist 王菲 --album Кино").status, 0);
  const fs::path file = folder_ / "drives/C/Music/a.mp3";
  CommandRun frames = kl570_test::Run("/usr/bin/python3 -c " + ShellQuoted(kListFrames) + " " + ShellQuoted(file.string()));
  ASSERT_EQ(frames.status, 0) << frames.out;
  EXPECT_EQ(frames.out,
            "version 2.3\n"
            "TIT2 0 Björk\n"
            "TPE1 1 王菲\n"
            "TALB 1 Кино\n");

  // The ID3v1 tag keeps the code page 936 bytes of what that code page holds.
  std::string bytes = ReadAll(file);
  ASSERT_GE(bytes.size(), 128u);
  std::string v1 = bytes.substr(bytes.size() - 128);
  ASSERT_EQ(v1.substr(0, 3), "TAG");
  EXPECT_EQ(v1.substr(3, 6), std::string("Bj?rk\0", 6));
  EXPECT_EQ(v1.substr(33, 5), std::string("\xCD\xF5\xB7\xC6\0", 5));

  // The kit reads the UTF-16 text back in its code page.
  ASSERT_EQ(kl570("library add 'C:\\Music\\a.mp3'").status, 0);
  CommandRun dump = kl570("lst dump 'C:\\Program Files\\Virelo\\DATA\\VIRELO.LST' --json");
  EXPECT_NE(dump.out.find("\"artist\":\"王菲\""), std::string::npos) << dump.out;
}

}  // namespace
