// mp3enc.dll: the BladeEnc entry points over LAME. The input is always the
// CD's 44,100 Hz stereo; the configured rate is the file's (LAME
// resamples). A stream takes blocks of up to 2304 samples (1152 stereo
// frames) and gives back whole MPEG frames.
//
// beWriteVBRHeader(file) puts the information frame of the stream closed
// last over the file's first frame, so that players know its exact
// length; the file is a Windows path of the machine, written through the
// platform of the program that loaded this library.
#include <lame/lame.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "components/mp3enc/bladeenc.h"
#include "platform/win/files.h"

using namespace bladeenc;

namespace {

constexpr DWORD kBlockSamples = 2 * 1152;
// 1152 × 5 / 4 + 7200 = 8640 bytes. beInitStream reports this as the output buffer size, and the
// encode and flush calls pass it to LAME as the buffer's length.
constexpr DWORD kOutputBytes = 1152 * 5 / 4 + 7200;

struct Stream {
  // Owned by the stream; the destructor closes it, including when beInitStream fails after
  // lame_init.
  lame_global_flags* lame = nullptr;
  // Set by beDeinitStream and moved to Streams::lastInfoFrame by beCloseStream.
  std::vector<BYTE> infoFrame;
  ~Stream() {
    if (lame) lame_close(lame);
  }
};

struct Streams {
  std::mutex mutex;
  std::map<HBE_STREAM, std::unique_ptr<Stream>> open;
  // Handles count up from 1 and are never reused, so a closed handle stays invalid.
  HBE_STREAM next = 1;
  // Only the stream closed most recently keeps its frame here, so beWriteVBRHeader must follow
  // that stream's beDeinitStream and beCloseStream.
  std::vector<BYTE> lastInfoFrame;
};

// Freed when the library is unloaded (the music manager loads it per track).
Streams& streams() {
  static Streams s;
  return s;
}

// The callers hold the mutex while they use the result.
Stream* find(HBE_STREAM handle) {
  auto it = streams().open.find(handle);
  return it == streams().open.end() ? nullptr : it->second.get();
}

// Only these 14 values pass; any other bit rate makes beInitStream fail before LAME is set up.
bool validBitrate(WORD kbps) {
  for (WORD b : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
    if (b == kbps) return true;
  return false;
}

}  // namespace

#define MP3ENC_EXPORT extern "C" __attribute__((visibility("default")))

MP3ENC_EXPORT BE_ERR beInitStream(BE_CONFIG* config, DWORD* samples, DWORD* bufferSize, HBE_STREAM* stream) {
  if (!config || !samples || !bufferSize || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (config->dwConfig != BE_CONFIG_MP3) return BE_ERR_INVALID_FORMAT;
  const BE_CONFIG_MP3_FORMAT& f = config->mp3;
  if ((f.dwSampleRate != 32000 && f.dwSampleRate != 44100 && f.dwSampleRate != 48000) || !validBitrate(f.wBitrate) ||
      f.byMode > BE_MP3_MODE_MONO)
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  auto s = std::make_unique<Stream>();
  s->lame = lame_init();
  // A failed lame_init is reported as having no handles left.
  if (!s->lame) return BE_ERR_NO_MORE_HANDLES;
  // Indexed by byMode, which the earlier check holds to 0 to 3, in the order of the BE_MP3_MODE_*
  // constants.
  static const MPEG_mode modes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
  lame_set_in_samplerate(s->lame, 44100);
  lame_set_num_channels(s->lame, 2);
  lame_set_out_samplerate(s->lame, static_cast<int>(f.dwSampleRate));
  lame_set_brate(s->lame, f.wBitrate);
  lame_set_mode(s->lame, modes[f.byMode]);
  lame_set_error_protection(s->lame, f.bCRC ? 1 : 0);
  lame_set_copyright(s->lame, f.bCopyright ? 1 : 0);
  lame_set_original(s->lame, f.bOriginal ? 1 : 0);
  lame_set_extension(s->lame, f.bPrivate ? 1 : 0);
  // With the tag on, LAME leaves a placeholder first frame, which beWriteVBRHeader later
  // overwrites.
  lame_set_bWriteVbrTag(s->lame, 1);
  if (lame_init_params(s->lame) < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  // The lock covers only the handle table; LAME is set up before it is taken.
  std::lock_guard lock(streams().mutex);
  HBE_STREAM handle = streams().next++;
  streams().open[handle] = std::move(s);
  *samples = kBlockSamples;
  *bufferSize = kOutputBytes;
  *stream = handle;
  return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT BE_ERR beEncodeChunk(HBE_STREAM handle, DWORD samples, const short* pcm, BYTE* output, DWORD* outputSize) {
  // A zero sample count may come with a null pcm pointer; *outputSize is cleared before the later
  // checks so a failure reports no output.
  if (!outputSize || !output || (samples && !pcm)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputSize = 0;
  if (samples > kBlockSamples) return BE_ERR_BUFFER_TOO_SMALL;
  std::lock_guard lock(streams().mutex);
  Stream* s = find(handle);
  if (!s) return BE_ERR_INVALID_HANDLE;
  // samples counts 16-bit values of interleaved stereo, so halving gives frames per channel; for
  // example 2304 gives 1152.
  int n = lame_encode_buffer_interleaved(s->lame, const_cast<short*>(pcm), static_cast<int>(samples / 2), output,
                                         static_cast<int>(kOutputBytes));
  // LAME's -1 means its output buffer was too small; any other negative result is reported as bad
  // parameters.
  if (n < 0) return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputSize = static_cast<DWORD>(n);
  return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT BE_ERR beDeinitStream(HBE_STREAM handle, BYTE* output, DWORD* outputSize) {
  if (!output || !outputSize) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputSize = 0;
  std::lock_guard lock(streams().mutex);
  Stream* s = find(handle);
  if (!s) return BE_ERR_INVALID_HANDLE;
  // Flushing gives the last frames still held inside LAME.
  int n = lame_encode_flush(s->lame, output, static_cast<int>(kOutputBytes));
  if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
  *outputSize = static_cast<DWORD>(n);
  std::vector<BYTE> frame(2880);
  std::size_t size = lame_get_lametag_frame(s->lame, frame.data(), frame.size());
  // If the information frame needs more than 2880 bytes, LAME writes nothing, and the empty frame
  // makes a later beWriteVBRHeader fail.
  frame.resize(size <= frame.size() ? size : 0);
  s->infoFrame = std::move(frame);
  return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT BE_ERR beCloseStream(HBE_STREAM handle) {
  std::lock_guard lock(streams().mutex);
  auto it = streams().open.find(handle);
  if (it == streams().open.end()) return BE_ERR_INVALID_HANDLE;
  // The stream's information frame survives the stream, replacing the previous one, and is empty
  // when beDeinitStream was never called.
  streams().lastInfoFrame = std::move(it->second->infoFrame);
  streams().open.erase(it);
  return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT void beVersion(BE_VERSION* v) {
  if (!v) return;
  // Zeroing first also ends zHomepage, since strncpy copies at most 128 bytes and the last byte
  // stays zero.
  std::memset(v, 0, sizeof *v);
  v->byDLLMajorVersion = 1;
  v->byDLLMinorVersion = 0;
  v->byMajorVersion = 3;
  v->byMinorVersion = 100;
  v->byDay = 13;
  v->byMonth = 12;
  v->wYear = 2026;
  std::strncpy(v->zHomepage, get_lame_url(), sizeof v->zHomepage - 1);
}

MP3ENC_EXPORT BE_ERR beWriteVBRHeader(const char* fileName) {
  std::vector<BYTE> frame;
  {
    std::lock_guard lock(streams().mutex);
    // The frame is copied under the lock so the file work runs without holding it.
    frame = streams().lastInfoFrame;
  }
  if (!fileName || frame.empty()) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  // Share mode 0 opens the file for exclusive use, and it must already exist.
  win::HANDLE file = win::CreateFileA(fileName, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0,
                                      nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return BE_ERR_INVALID_HANDLE;
  // The frame replaces the placeholder the stream began with.
  std::vector<BYTE> head(frame.size());
  win::DWORD got = 0, written = 0;
  // The write goes ahead only if the file's first bytes start with an MPEG frame sync (FF and the
  // top three bits of the next byte set), and it covers exactly the frame's length from offset 0.
  bool ok = win::ReadFile(file, head.data(), static_cast<win::DWORD>(head.size()), &got, nullptr) && got == head.size() &&
            head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 &&
            win::SetFilePointer(file, 0, nullptr, win::FILE_BEGIN) == 0 &&
            win::WriteFile(file, frame.data(), static_cast<win::DWORD>(frame.size()), &written, nullptr) &&
            written == frame.size();
  win::CloseHandle(file);
  // Any failed read, sync check, seek or write is reported as an invalid format.
  return ok ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT;
}
