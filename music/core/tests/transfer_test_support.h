// What the transfer tests share: a player machine with the music manager
// on C:, the texts the workers show, a headless user-interface thread and
// dialog wired to the workers, and helpers that give a drive an exact
// number of free bytes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "music/core/file_utils.h"
#include "music/core/list_file.h"
#include "music/core/music_collection.h"
#include "music/core/tests/music_collection_test_support.h"
#include "music/core/transfer_workers.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"

namespace transfertest {

using collectiontest::Song;

class TransferServices : public collectiontest::TestServices {
 public:
  const char* text(int number) const override {
    switch (number) {
      case 2: return "Cancel";
      case 1127: return "Copying:";
      case 61206: return "Delete the songs of %s?";
      case 61207: return "Delete the selected songs?";
      case 61231: return "Upload to";
      case 61232: return "Search in";
      case 61236: return "No room";
      case 61237: return "Copy failed";
      case 61238: return "Replace %s?";
      case 61239: return "Clear the player?";
      case 61258: return "Files add...";
      default: return TestServices::text(number);
    }
  }
};

// A machine spec whose player drive E: holds `capacity` bytes.
inline sim::MachineSpec SpecWithCapacity(std::uint64_t capacity) {
  sim::MachineSpec spec = collectiontest::PlayerMachineSpec();
  spec.drives.back().capacity = capacity;
  return spec;
}

// Writes a file of `bytes` zero bytes through the platform, so that the
// drive's count of used bytes follows.
inline void WriteFiller(const std::string& path, std::uint64_t bytes) {
  win::HANDLE f = win::CreateFileA(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                   win::FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, win::INVALID_HANDLE_VALUE);
  std::vector<char> block(1 << 16, 0);
  while (bytes > 0) {
    win::DWORD n = static_cast<win::DWORD>(std::min<std::uint64_t>(bytes, block.size())), written = 0;
    ASSERT_TRUE(win::WriteFile(f, block.data(), n, &written, nullptr));
    bytes -= n;
  }
  win::CloseHandle(f);
}

// Leaves exactly `free` bytes (a whole number of clusters) free on E:.
inline void LeaveFree(std::uint64_t free) {
  std::uint64_t now = virelo::freeSpace("E:\\");
  ASSERT_GE(now, free);
  WriteFiller("E:\\filler.bin", now - free);
  ASSERT_EQ(virelo::freeSpace("E:\\"), free);
}

// Where the workers' calls arrived, and a hook that may press Cancel.
struct DialogLog {
  std::vector<std::thread::id> threads;
  std::vector<std::string> files;
  int maxPosition = 0;
  virelo::TransferDialogSetup setup;
  std::function<void(const virelo::TransferDialogState&, virelo::HeadlessProgressDialog&)> hook;
};

// A user-interface thread, a dialog and the frame, as one program has them.
class TransferRig {
 public:
  explicit TransferRig(virelo::LibraryServices& services, virelo::RecordBuildRequests* frame = nullptr)
      : dialog_(ui_, [this](const virelo::TransferDialogState& s, virelo::HeadlessProgressDialog& d) {
          log.threads.push_back(std::this_thread::get_id());
          log.setup = s.setup;
          if (!s.currentFile.empty() && (log.files.empty() || log.files.back() != s.currentFile))
            log.files.push_back(s.currentFile);
          log.maxPosition = std::max(log.maxPosition, s.position);
          if (log.hook) log.hook(s, d);
        }),
        env(ui_, dialog_, frame ? *frame : builder_, services) {
    interaction = std::make_shared<win::ScriptedInteraction>();
    win::SetInteraction(interaction);
  }
  ~TransferRig() { win::SetInteraction(nullptr); }

  const virelo::HeadlessProgressDialog& dialog() const { return dialog_; }
  std::vector<std::string> askedTexts() {
    std::vector<std::string> texts;
    for (const auto& q : interaction->asked()) texts.push_back(q.text);
    return texts;
  }

  DialogLog log;
  std::shared_ptr<win::ScriptedInteraction> interaction;

 private:
  virelo::HeadlessUiThread ui_;
  virelo::HeadlessProgressDialog dialog_;
  virelo::RecordBuilderFrame builder_;

 public:
  virelo::TransferEnvironment env;
};

// The list file of a collection, decoded.
inline virelo::ListFileContents ListFileOf(const std::string& path) {
  virelo::ListFileContents contents;
  EXPECT_EQ(virelo::readListFile(path, contents), virelo::ListFileRead::Whole) << path;
  return contents;
}

}  // namespace transfertest
