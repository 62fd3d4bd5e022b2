#include "tools/kl570/pc_library.h"

#include <optional>

#include "music/core/settings_store.h"
#include "platform/win/machine.h"
#include "tools/kl570/list_file_report.h"

namespace kl570 {
namespace {

// The application object as the music manager starts it, with the two
// lyric settings it keeps in XDATA.
std::unique_ptr<virelo::VireloApp> makeApp() {
  win::SetProgramIdentity("Virelo");
  auto app = std::make_unique<virelo::VireloApp>();
  if (std::optional<virelo::XData> stored = virelo::ReadXData()) {
    app->autoPlayLyrics = stored->autoPlayLyrics;
    app->autoDownloadLyrics = stored->autoDownloadLyrics;
  }
  return app;
}

}  // namespace

PcLibrary::PcLibrary(Use use) : app_(makeApp()), services_(*app_), collection_(services_) {
  if (use == Use::Change) collection_.holdListFileWhileLoaded();
  collection_.setup(virelo::CollectionKind::PcLibrary, 0);
  collection_.load(services_.text(61208));
  ready_ = ListFileReady(collection_);
}

}  // namespace kl570
