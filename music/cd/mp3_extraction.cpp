// A track to an MP3 file through mp3enc.dll (the BladeEnc interface), the
// drive's reads and the encoder overlapping through the block queue.
#include <cstring>
#include <memory>

#include "components/mp3enc/bladeenc.h"
#include "music/cd/block_queue.h"
#include "music/cd/cd_result_codes.h"
#include "music/cd/extraction_job.h"
#include "music/core/file_utils.h"
#include "music/core/text_argument.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/modules.h"

namespace virelo {
namespace {

using namespace bladeenc;

// Milliseconds that `queue.finish` gets for the encoder thread to work off the blocks still queued
// once reading stops. If it runs out, the track fails with "the encoder did not finish".
constexpr win::DWORD kEncoderDrainMs = 100000;

// Holds the loaded encoder library and the entry points looked up in it. The destructor frees the
// library, so the function pointers are usable only while this object lives.
struct Encoder {
  win::HMODULE module = nullptr;
  BEINITSTREAM init = nullptr;
  BEENCODECHUNK encode = nullptr;
  BEDEINITSTREAM deinit = nullptr;
  BECLOSESTREAM close = nullptr;
  BEVERSION version = nullptr;
  BEWRITEVBRHEADER writeVbrHeader = nullptr;
  ~Encoder() {
    if (module) win::FreeLibrary(module);
  }
  // Loads mp3enc.dll from the program folder and looks up its entry points by name. It returns
  // true only when init, encode, deinit and close were all found. version and writeVbrHeader may
  // stay null, and writeVbrHeader is checked before it is called.
  bool load() {
    module = win::LoadLibraryA((programFolder() + "mp3enc.dll").c_str());
    if (!module) return false;
    init = reinterpret_cast<BEINITSTREAM>(win::GetProcAddress(module, "beInitStream"));
    encode = reinterpret_cast<BEENCODECHUNK>(win::GetProcAddress(module, "beEncodeChunk"));
    deinit = reinterpret_cast<BEDEINITSTREAM>(win::GetProcAddress(module, "beDeinitStream"));
    close = reinterpret_cast<BECLOSESTREAM>(win::GetProcAddress(module, "beCloseStream"));
    version = reinterpret_cast<BEVERSION>(win::GetProcAddress(module, "beVersion"));
    writeVbrHeader = reinterpret_cast<BEWRITEVBRHEADER>(win::GetProcAddress(module, "beWriteVBRHeader"));
    if (version) {
      BE_VERSION v{};
      version(&v);
    }
    return init && encode && deinit && close;
  }
};

// A short write counts as a failure. An empty buffer succeeds without calling WriteFile, because
// an encoder call may produce no bytes.
bool writeAll(win::HANDLE file, const BYTE* data, win::DWORD size) {
  win::DWORD written = 0;
  return size == 0 || (win::WriteFile(file, data, size, &written, nullptr) && written == size);
}

}  // namespace

// Returns true only when the whole track was encoded and written with no failure and no cancel.
// The one exception is a cancel seen before anything starts, which returns true with no file.
// Failures after the file is created close it and delete it; earlier ones leave nothing behind.
bool extractMp3(ExtractionContext& context, int track, const std::string& path, std::atomic<bool>& cancel, int bitRate,
                int sampleRate, int overall, std::string& failure) {
  if (!context.disc) return failure = "no disc", false;
  if (cancel) return true;
  // Both values are sector numbers and end is the track's last sector, which is why `end + 1` is
  // passed to openExtraction below.
  std::int64_t start = TrackStart(*context.disc, track), end = TrackEnd(*context.disc, track);
  if (start < 0 || end < start) return failure = "track " + std::to_string(track) + " holds no audio", false;
  Encoder encoder;
  if (!encoder.load()) return failure = "mp3enc.dll is missing or incomplete", false;

  BE_CONFIG config{};
  config.dwConfig = BE_CONFIG_MP3;
  config.mp3.dwSampleRate = static_cast<DWORD>(sampleRate);
  config.mp3.byMode = BE_MP3_MODE_STEREO;
  config.mp3.wBitrate = static_cast<WORD>(bitRate);
  // CREATE_ALWAYS truncates an existing file of that name. Share mode 0 keeps other openers out
  // while encoding.
  win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                      win::CREATE_ALWAYS, 0, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) {
    failure = FillTextArgument(context.services.text(61244), path);
    win::MessageBoxA(nullptr, failure.c_str(), "", win::MB_OK | win::MB_ICONERROR);
    return false;
  }
  DWORD blockSamples = 0, outputSize = 0;
  HBE_STREAM stream = 0;
  // The encoder reports how many samples it takes per call (blockSamples) and the most bytes one
  // call can produce (outputSize). A zero or odd sample count is refused so that each block holds
  // whole left/right pairs of the stereo stream.
  if (encoder.init(&config, &blockSamples, &outputSize, &stream) != BE_ERR_SUCCESSFUL || blockSamples == 0 ||
      blockSamples % 2) {
    win::CloseHandle(file);
    win::DeleteFileA(path.c_str());
    failure = context.services.text(61245) ? context.services.text(61245) : "the MP3 encoder cannot be started";
    win::MessageBoxA(nullptr, failure.c_str(), "", win::MB_OK | win::MB_ICONERROR);
    return false;
  }
  // One buffer serves both the encode callback and the final deinit. They never overlap, because
  // deinit runs only after queue.finish.
  std::vector<BYTE> output(outputSize);
  CdManager& cd = context.cd;
  // The return value is the most bytes one readChunk call delivers. It sizes the read buffer
  // below.
  std::size_t chunkSize = cd.openExtraction(start, end + 1);

  // Only the encoder thread writes the file while the queue runs.
  BlockQueue queue(
      blockSamples,
      [&](const short* samples, std::uint32_t count) {
        // Runs on the encoder thread for each queued block. It encodes count samples into output
        // and appends the bytes made. A nonzero return, either the encoder's error code or
        // kEncoderWriteFailed, is what lastResult reports later.
        DWORD made = 0;
        BE_ERR rc = encoder.encode(stream, count, samples, output.data(), &made);
        if (rc != BE_ERR_SUCCESSFUL) return static_cast<int>(rc);
        return writeAll(file, output.data(), made) ? 0 : kEncoderWriteFailed;
      },
      cancel);
  bool failed = !queue.start();
  if (failed) failure = "the encoder thread cannot be started";

  // Two bytes per 16-bit sample. For example, blockSamples 1000 gives 2000-byte blocks.
  const std::size_t blockBytes = blockSamples * 2;
  // Leaves room for a full chunk after the leftover bytes. carried stays below blockBytes, so a
  // read at `buffer + carried` fits.
  std::vector<std::uint8_t> buffer(chunkSize + blockBytes);
  std::vector<short> block(blockSamples);
  std::size_t carried = 0;
  // Builds 16-bit samples from little-endian byte pairs, then queues them. An odd trailing byte is
  // dropped by `size / 2`. A nonzero push result ends the rip.
  auto pushBytes = [&](const std::uint8_t* bytes, std::size_t size) {
    std::size_t count = size / 2;
    for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return queue.push(block.data(), static_cast<std::uint32_t>(count));
  };
  while (!failed && !cancel) {
    std::size_t length = 0;
    // New bytes land right after the leftover tail that was moved to the front, so samples stay
    // contiguous across chunks.
    int rc = cd.readChunk(buffer.data() + carried, length);
    if (rc == kCdExtractionDone) break;
    if (rc == kCdError) {
      failed = true;
      failure = "the disc went away while track " + std::to_string(track) + " was read";
      break;
    }
    if (context.progress) context.progress->progress(cd.extractionPercent(), overall + cd.extractionPercent());
    // Worked example with blockBytes 2000: carried 500 plus length 4700 gives available 5200. Two
    // blocks are pushed, so at is 4000, and the remaining 1200 bytes move to the front for the
    // next read.
    std::size_t available = carried + length, at = 0;
    while (available - at >= blockBytes) {
      if (pushBytes(buffer.data() + at, blockBytes) != 0) {
        failed = true;
        break;
      }
      at += blockBytes;
    }
    carried = available - at;
    std::memmove(buffer.data(), buffer.data() + at, carried);
  }
  // The last partial block goes out short. Fewer than 2 bytes cannot form a sample, so they are
  // left out.
  if (!failed && !cancel && carried >= 2 && pushBytes(buffer.data(), carried) != 0) failed = true;
  // A timeout sets its own message only when nothing has failed before, so an earlier reason is
  // kept.
  if (!queue.finish(kEncoderDrainMs) && !failed) {
    failed = true;
    failure = "the encoder did not finish";
  }
  // A failed push sets no message of its own, so the encoder thread's result supplies the reason
  // here, replacing any earlier one.
  if (queue.lastResult() != 0) {
    failed = true;
    failure = queue.lastResult() == kEncoderWriteFailed ? "cannot write " + path + " (is the disk full?)"
                                                        : "the MP3 encoder failed";
  }
  // Extraction is closed before the encoder is flushed.
  cd.closeExtraction();

  DWORD made = 0;
  // deinit flushes the encoder's last frames into output. They are written even after a failure,
  // but the file is deleted further down in that case.
  if (encoder.deinit(stream, output.data(), &made) == BE_ERR_SUCCESSFUL) {
    if (!writeAll(file, output.data(), made) && !failed) {
      failed = true;
      failure = "cannot write " + path + " (is the disk full?)";
    }
  }
  // The stream and handle are closed before the VBR header is written, because writeVbrHeader
  // works only from the path.
  encoder.close(stream);
  win::CloseHandle(file);
  if (!failed && !cancel && encoder.writeVbrHeader) encoder.writeVbrHeader(path.c_str());
  // A failed track leaves no file that could pass for a whole one.
  if (failed) win::DeleteFileA(path.c_str());
  // A cancel during the rip returns false, unlike a cancel seen at entry.
  return !failed && !cancel;
}

}  // namespace virelo
