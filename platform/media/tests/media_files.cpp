/*
 * Test helpers that run the command-line tools sox, lame and soxi through the shell. ScratchFolder
 * creates a unique folder under the temporary directory with mkdtemp and removes it, with
 * everything in it, on destruction. MakeToneMp3 synthesizes a WAV with sox and encodes it with
 * lame. CompareWavFiles mixes one file with the other inverted and reads sox's amplitude
 * statistics of the result.
 */
#include "platform/media/tests/media_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace mediatest {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kl570-media-XXXXXX").string();
  // mkdtemp fills in the X's of the pattern in place. If it fails, folder_ stays empty and the
  // destructor removes nothing.
  folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path(name), std::ios::binary) << bytes;
}

// Output is discarded, so only the exit status counts.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::optional<std::string> ToolOutput(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // A non-zero exit status discards any output already read.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

bool MakeToneMp3(const ScratchFolder& scratch, const std::string& name, double seconds) {
  std::string wav = scratch.path(name + ".source.wav");
  return RunTool("sox -r 44100 -n -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) + " sine 440 vol 0.5") &&
         RunTool("lame --quiet -b 128 '" + wav + "' '" + scratch.path(name) + "'");
}

std::optional<WavComparison> CompareWavFiles(const std::string& a, const std::string& b) {
  WavComparison c;
  std::optional<std::string> framesA = ToolOutput("soxi -s '" + a + "'");
  std::optional<std::string> framesB = ToolOutput("soxi -s '" + b + "'");
  // Mixing a at +1 with b at -1 leaves only their difference, whose extremes sox stat then
  // reports.
  std::optional<std::string> stat = ToolOutput("sox -m -v 1 '" + a + "' -v -1 '" + b + "' -n stat");
  if (!framesA || !framesB || !stat) return std::nullopt;
  // atoll stops at the newline after soxi's count.
  c.framesA = std::atoll(framesA->c_str());
  c.framesB = std::atoll(framesB->c_str());
  auto valueAfter = [&](const char* label) -> std::optional<double> {
    std::size_t at = stat->find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::atof(stat->c_str() + at + std::strlen(label));
  };
  std::optional<double> highest = valueAfter("Maximum amplitude:");
  std::optional<double> lowest = valueAfter("Minimum amplitude:");
  if (!highest || !lowest) return std::nullopt;
  // The larger magnitude of the two extremes: a maximum of 0.0002 and a minimum of -0.0005 give
  // 0.0005.
  c.maximumDifference = std::max(*highest, -*lowest);
  return c;
}

}  // namespace mediatest
