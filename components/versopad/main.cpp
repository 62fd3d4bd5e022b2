// Versopad: the small lyric editor the music manager starts from "Edit
// Lyric" (see versopad_command_line.h for what it is given).
#include <cstdio>

#include "components/versopad/versopad_window.h"
#include "platform/ui/application_start.h"

int main(int argc, char** argv) {
  auto app = ui::StartApplication(argc, argv, {"Versopad", "Versopad.exe"});
  if (!app) return 1;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  versopad::OpenRequest request = versopad::ReadCommandLine(words);
  if (request.lyricFile.empty()) {
    std::fprintf(stderr, "usage: Versopad LYRICFILE | Versopad /Virelo SONGFILE\n");
    return 2;
  }
  versopad::VersopadWindow window(request);
  if (!window.load()) std::fprintf(stderr, "Versopad: %s cannot be read\n", request.lyricFile.c_str());
  window.show();
  return app->exec();
}
