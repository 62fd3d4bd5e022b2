// Media files made at test time with sox and lame in a private host folder.
#pragma once

#include <optional>
#include <string>

namespace mediatest {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::string folder_;
};

// Runs a shell command; true when it exits with 0.
bool RunTool(const std::string& command);
// Its standard output and error together; nullopt when it fails.
std::optional<std::string> ToolOutput(const std::string& command);

// A stereo 44,100 Hz tone of the given length as an MP3 file (lame, 128
// kbit/s); false when the tools fail.
bool MakeToneMp3(const ScratchFolder& scratch, const std::string& name, double seconds);
// The largest difference between two WAV files' samples as sox measures
// it (0 for equal audio), and their frame counts; nullopt when sox fails.
struct WavComparison {
  double maximumDifference = 1;
  long long framesA = -1, framesB = -1;
};
std::optional<WavComparison> CompareWavFiles(const std::string& a, const std::string& b);

}  // namespace mediatest
