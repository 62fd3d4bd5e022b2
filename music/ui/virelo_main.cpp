// Virelo, the music manager.
#include "music/ui/virelo_startup.h"
#include "platform/ui/application_start.h"

int main(int argc, char** argv) {
  auto application = ui::StartApplication(argc, argv, {"Virelo", "Virelo.exe"});
  // A failed application start ends the process with 1.
  if (!application) return 1;
  virelo::VireloApp app;
  auto frame = virelo::StartVirelo(app, virelo::CommandLineOf(argc, argv));
  // No frame means a running copy took the command line, so this copy ends with 0.
  if (!frame) return 0;
  return application->exec();
}
