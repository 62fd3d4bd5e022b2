// A track to a RIFF WAV file (16-bit PCM, stereo, 44,100 Hz) through
// libsndfile, which writes through the platform's file calls.
#include <sndfile.h>

#include "music/cd/cd_result_codes.h"
#include "music/cd/extraction_job.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

// This is the user pointer that libsndfile hands back to each callback. writeFile sets writeFailed
// on a failed or short write, and extractWav checks it after each write and after closing.
struct WinFile {
  win::HANDLE handle = win::INVALID_HANDLE_VALUE;
  bool writeFailed = false;
};

sf_count_t fileLength(void* user) {
  win::DWORD high = 0;
  win::DWORD low = win::GetFileSize(static_cast<WinFile*>(user)->handle, &high);
  // The size is rebuilt from its halves. For example, high 1 and low 16 give 4,294,967,312.
  return static_cast<sf_count_t>((std::uint64_t{high} << 32) | low);
}

sf_count_t seekFile(sf_count_t offset, int whence, void* user) {
  // Any whence other than SEEK_SET or SEEK_CUR is treated as SEEK_END.
  win::DWORD method = whence == SEEK_SET ? win::FILE_BEGIN : whence == SEEK_CUR ? win::FILE_CURRENT : win::FILE_END;
  win::LONG high = static_cast<win::LONG>(offset >> 32);
  // The offset is split into low and high 32-bit halves. SetFilePointer returns the new low half
  // and updates high in place, and the new position is rebuilt from both.
  win::DWORD low = win::SetFilePointer(static_cast<WinFile*>(user)->handle, static_cast<win::LONG>(offset & 0xFFFFFFFF),
                                       &high, method);
  return static_cast<sf_count_t>((static_cast<std::uint64_t>(static_cast<win::DWORD>(high)) << 32) | low);
}

sf_count_t readFile(void* data, sf_count_t count, void* user) {
  win::DWORD got = 0;
  win::ReadFile(static_cast<WinFile*>(user)->handle, data, static_cast<win::DWORD>(count), &got, nullptr);
  // The result of ReadFile is not checked; the byte count that came back is returned, and it stays
  // 0 if nothing was read.
  return got;
}

sf_count_t writeFile(const void* data, sf_count_t count, void* user) {
  auto* f = static_cast<WinFile*>(user);
  win::DWORD written = 0;
  if (!win::WriteFile(f->handle, data, static_cast<win::DWORD>(count), &written, nullptr) || written != count)
    f->writeFailed = true;
  return written;
}

// The current position is found by seeking 0 bytes from where the pointer is.
sf_count_t tellFile(void* user) { return seekFile(0, SEEK_CUR, user); }

}  // namespace

bool extractWav(ExtractionContext& context, int track, const std::string& path, std::atomic<bool>& cancel, int overall,
                std::string& failure) {
  // The comma expression stores the message and then returns false.
  if (!context.disc) return failure = "no disc", false;
  std::int64_t start = TrackStart(*context.disc, track), end = TrackEnd(*context.disc, track);
  // A negative start or an end before the start means the track has no audio range.
  if (start < 0 || end < start) return failure = "track " + std::to_string(track) + " holds no audio", false;
  WinFile file;
  // CREATE_ALWAYS empties any existing file. Read access is asked for as well because libsndfile
  // opens it in SFM_RDWR mode.
  file.handle = win::CreateFileA(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0,
                                 nullptr);
  if (file.handle == win::INVALID_HANDLE_VALUE) return failure = "cannot create " + path, false;
  SF_VIRTUAL_IO io{&fileLength, &seekFile, &readFile, &writeFile, &tellFile};
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open_virtual(&io, SFM_RDWR, &info, &file);
  if (!sound) {
    win::CloseHandle(file.handle);
    win::DeleteFileA(path.c_str());
    return failure = "cannot write " + path, false;
  }
  CdManager& cd = context.cd;
  // end is inclusive, so end + 1 is passed as the bound. The returned value sizes the chunk
  // buffer.
  std::vector<std::uint8_t> chunk(cd.openExtraction(start, end + 1));
  std::vector<short> samples;
  bool failed = false;
  while (!cancel) {
    std::size_t length = 0;
    int rc = cd.readChunk(chunk.data(), length);
    if (rc == kCdExtractionDone) break;
    if (rc == kCdError) {
      failed = true;
      failure = "the disc went away while track " + std::to_string(track) + " was read";
      break;
    }
    // Each pair of bytes is read little-endian: 0x34, 0x12 gives 0x1234. An odd last byte is
    // dropped.
    samples.resize(length / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<short>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
    if (sf_write_short(sound, samples.data(), static_cast<sf_count_t>(samples.size())) !=
            static_cast<sf_count_t>(samples.size()) ||
        file.writeFailed) {
      failed = true;
      failure = "cannot write " + path + " (is the disk full?)";
      break;
    }
    // The first value is the track's percent. The second adds it to overall, the progress already
    // made before this track.
    if (context.progress) context.progress->progress(cd.extractionPercent(), overall + cd.extractionPercent());
  }
  // The extraction is closed on every exit from the loop: done, error, write failure or cancel.
  cd.closeExtraction();
  // Closing writes out the rest of the file, so a write failure here also counts as a failed
  // track.
  bool closed = sf_close(sound) == 0 && !file.writeFailed;
  win::CloseHandle(file.handle);
  if (!failed && !closed) {
    failed = true;
    failure = "cannot write " + path + " (is the disk full?)";
  }
  // A failed track leaves no file that could pass for a whole one.
  if (failed) win::DeleteFileA(path.c_str());
  // A cancel returns false without setting failure and keeps the partly written file.
  return !failed && !cancel;
}

}  // namespace virelo
