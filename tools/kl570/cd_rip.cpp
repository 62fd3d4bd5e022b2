// kl570 cd rip (--wav | --mp3 [--bitrate N]) [--tracks 1,3] [--folder DIR]
//              [--album NAME] [--library [--list]] [--lookup [--server H[:P]]] [--yes|--no]
// The extraction dialog's job on the terminal: a progress bar per track,
// the jitter errors counted at the end, and for MP3 the new files in the
// PC library (and a list named after the album).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_track_naming.h"
#include "music/cd/extraction_job.h"
#include "music/cd/extraction_library.h"
#include "music/cd/freedb_lookup.h"
#include "music/core/transfer_progress_dialog.h"
#include "music/core/transfer_record_request.h"
#include "music/core/transfer_ui_thread.h"
#include "music/core/virelo_library_services.h"
#include "platform/terminal/progress_display.h"
#include "platform/win/codepage.h"
#include "tools/kl570/cd_session.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/list_file_report.h"
#include "tools/kl570/pc_library.h"
#include "tools/kl570/player_download_terminal.h"

namespace kl570 {
namespace {

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

// A bar per track with the audio read of it on a terminal (stderr), a
// line per track elsewhere; the jitter errors of each finished track are
// added up.
class RipProgress : public virelo::ExtractionProgress {
 public:
  RipProgress(virelo::CdManager& cd, std::atomic<bool>& cancel, std::vector<std::uint64_t> trackBytes)
      : cd_(cd), cancel_(cancel), trackBytes_(std::move(trackBytes)) {}
  void currentFile(const std::string& path) override {
    ++track_;
    std::size_t index = static_cast<std::size_t>(track_ - 1);
    bytes_ = index < trackBytes_.size() ? trackBytes_[index] : 0;
    display_.setJob(static_cast<std::uint64_t>(track_), trackBytes_.size());
    display_.begin(ForTerminal(path), bytes_, terminal::ProgressUnit::Bytes);
  }
  void progress(int percent, int) override {
    if (interrupted) cancel_ = true;
    if (percent >= 100) jitterErrors_ += cd_.jitterErrorCount();
    display_.update(bytes_ * static_cast<std::uint64_t>(std::clamp(percent, 0, 100)) / 100);
  }
  // The last track's bar left as it stands, before the report.
  void finish() { display_.end(); }
  int jitterErrors() const { return jitterErrors_; }

 private:
  virelo::CdManager& cd_;
  std::atomic<bool>& cancel_;
  std::vector<std::uint64_t> trackBytes_;
  terminal::ProgressDisplay display_{stderr};
  int track_ = 0;
  std::uint64_t bytes_ = 0;
  int jitterErrors_ = 0;
};

bool parseTracks(const std::string& text, std::vector<int>& out) {
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    char* end = nullptr;
    long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || n < 1 || n > 99) return false;
    out.push_back(static_cast<int>(n));
  }
  return !out.empty();
}

}  // namespace

int RunCdRip(const CommandLine& call) {
  bool wav = call.flag("wav"), mp3 = call.flag("mp3");
  if (wav == mp3) return Usage("cd rip takes --wav or --mp3");
  static const std::set<int> bitRates = {56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  int bitRate = std::atoi(call.value("bitrate").value_or("192").c_str());
  if (!bitRates.count(bitRate)) return Usage("--bitrate takes 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 or 320");
  if (wav && (call.flag("library") || call.value("bitrate"))) return Usage("--library and --bitrate go with --mp3");
  if (call.flag("list") && !call.flag("library")) return Usage("--list goes with --library");
  std::vector<int> wanted;
  if (auto list = call.value("tracks"); list && !parseTracks(*list, wanted)) return Usage("--tracks takes numbers such as 1,3");
  std::optional<int> answer;
  if (call.flag("yes")) answer = win::IDYES;
  if (call.flag("no")) answer = win::IDNO;

  CdSession s(call);
  virelo::CddbServer server;
  if (!ServerOfCall(call, server) || !s.findDisc()) return 1;
  virelo::CdDisc& disc = s.disc();
  if (call.flag("lookup")) {
    std::atomic<bool> stop{false};
    std::string why;
    if (!virelo::LookUpDisc(server, disc, stop, &why))
      std::fprintf(stderr, "kl570: freedb names no disc %s (%s); the tracks keep their numbers\n",
                   virelo::DiscIdText(disc.discId).c_str(), why.c_str());
  }

  auto job = std::make_unique<virelo::ExtractionJob>();
  job->format = wav ? virelo::ExtractFormat::Wav : virelo::ExtractFormat::Mp3;
  job->bitRate = bitRate;
  job->libraryOption = call.flag("list") ? virelo::kLibraryAddAndList : call.flag("library") ? virelo::kLibraryAdd : virelo::kLibraryNone;
  for (int i = 0; i < disc.trackCount; ++i) {
    const virelo::CdDiscTrack& t = disc.tracks[static_cast<std::size_t>(i)];
    bool chosen = wanted.empty() ? !(t.control & 0x04) : std::count(wanted.begin(), wanted.end(), t.number) > 0;
    if (!chosen) continue;
    if (t.control & 0x04) return Fail("track " + std::to_string(t.number) + " is a data track");
    job->tracks.push_back(virelo::nameCdTrack(disc, t.number));
  }
  for (int n : wanted)
    if (virelo::TrackStart(disc, n) < 0) return Fail("the disc has no track " + std::to_string(n));
  if (job->tracks.empty()) return Fail("the disc has no audio tracks");
  if (auto folder = call.value("folder")) {
    job->baseFolder = WindowsPathArgument(*folder);
    if (job->baseFolder.empty() || job->baseFolder.back() != '\\') job->baseFolder += '\\';
  }
  job->album = call.value("album") ? win::Utf8ToAnsi(*call.value("album"))
                                   : virelo::UniqueAlbumName(job->baseFolder, virelo::CdCaption(disc));

  std::unique_ptr<PcLibrary> library = std::make_unique<PcLibrary>(job->libraryOption ? PcLibrary::Use::Change : PcLibrary::Use::Read);
  if (job->libraryOption && !library->ready()) return 1;
  virelo::VireloLibraryServices services(library->app());
  win::SetInteraction(std::make_shared<TerminalInteraction>(answer, std::vector<std::string>{}, std::nullopt));
  if (!virelo::PrepareOutputFolder(*job, services)) return Fail(ForTerminal(job->failure));

  std::vector<std::uint64_t> trackBytes;
  for (const virelo::SongRecord& t : job->tracks)
    trackBytes.push_back(static_cast<std::uint64_t>(std::max<std::int64_t>(virelo::TrackBytes(disc, t.cdTrack), 0)));
  RipProgress progress(s.cd(), job->cancel, std::move(trackBytes));
  virelo::ExtractionContext context{s.cd(), &disc, services, &progress};
  auto previous = std::signal(SIGINT, onInterrupt);
  virelo::RunExtractionWorker(*job, context);
  progress.finish();
  std::signal(SIGINT, previous);
  win::SetInteraction(nullptr);

  std::printf("%d jitter error%s\n", progress.jitterErrors(), progress.jitterErrors() == 1 ? "" : "s");
  if (!job->failure.empty()) return Fail(ForTerminal(job->failure));
  if (job->cancel) {
    std::printf("cancelled\n");
    return 1;
  }
  std::printf("%zu track%s in %s\n", job->tracks.size(), job->tracks.size() == 1 ? "" : "s",
              ForTerminal(job->outputFolder()).c_str());
  if (mp3 && job->libraryOption != virelo::kLibraryNone) {
    virelo::HeadlessUiThread ui;
    virelo::HeadlessProgressDialog dialog(ui);
    virelo::RecordBuilderFrame frame;
    virelo::TransferEnvironment environment{ui, dialog, frame, services};
    virelo::TransferOutcome added = virelo::AddExtractedFiles(*job, library->collection(), environment);
    if (!library->collection().save()) return Fail("cannot save " + ForTerminal(library->collection().listFilePath()));
    ReportListFileSave(library->collection());
    std::printf("%d added to the library%s\n", added.added,
                job->libraryOption == virelo::kLibraryAddAndList ? (" and the list " + ForTerminal(job->album)).c_str() : "");
  }
  return 0;
}

}  // namespace kl570
