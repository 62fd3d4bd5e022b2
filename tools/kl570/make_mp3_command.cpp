// kl570 make-mp3 PATH [--seconds S] [--bitrate KBPS] [--rate HZ] [--vbr]
//                     [--title T] [--artist A] [--album B] [--genre N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "music/core/genre_names.h"
#include "platform/win/paths.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/tone_mp3.h"

namespace kl570 {

int RunMakeMp3(const CommandLine& call) {
  SelectMachineOf(call);
  if (call.words().size() != 2) return Usage("make-mp3 takes one output path");
  ToneMp3 tone;
  tone.seconds = std::atof(call.value("seconds").value_or("3").c_str());
  tone.bitRateKbps = std::atoi(call.value("bitrate").value_or("128").c_str());
  tone.sampleRate = std::atoi(call.value("rate").value_or("44100").c_str());
  tone.vbr = call.flag("vbr");
  tone.frequency = std::atof(call.value("frequency").value_or("440").c_str());
  // The terminal speaks UTF-8.
  tone.title = call.value("title").value_or("");
  tone.artist = call.value("artist").value_or("");
  tone.album = call.value("album").value_or("");
  if (auto genre = call.value("genre")) {
    // A number of the list, or a genre's name.
    char* end = nullptr;
    long number = std::strtol(genre->c_str(), &end, 10);
    tone.genre = *end == '\0' ? static_cast<int>(number) : virelo::GenreNumberOf(genre->c_str());
  }
  std::string host = win::HostPathOf(WindowsPathArgument(call.words()[1]));
  if (host.empty()) return Fail("no such drive for " + call.words()[1]);
  // Missing folders are made inside a simulated machine only: a path that
  // leads out of it names a host folder that must be there.
  std::filesystem::path folder = std::filesystem::path(host).parent_path();
  std::error_code ec;
  if (InsideSimulatedMachine(host)) {
    std::filesystem::create_directories(folder, ec);
  } else if (!std::filesystem::is_directory(folder, ec)) {
    return Fail("there is no folder " + folder.string());
  }
  std::string error;
  if (!WriteToneMp3(host, tone, &error)) return Fail(error);
  return 0;
}

}  // namespace kl570
