/*
 * Encodes a stereo sine tone to an MP3 file with LAME and lays the file out by hand. The ID3v2 tag
 * comes first, then the audio frames, then the ID3v1 tag, and last LAME's info frame is written
 * over the first audio frame. WriteToneMp3 sets up one encoder, fills the tag texts through
 * SetTagText, and reads the tag bytes back only after lame_init_params. The encoder and the output
 * file are held by unique_ptrs with deleters, so every early return closes them.
 */
#include "tools/kl570/tone_mp3.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/win/codepage.h"

namespace kl570 {
namespace {

// Lets the unique_ptr call lame_close on each return path of WriteToneMp3.
struct LameDeleter {
  void operator()(lame_global_flags* g) const { lame_close(g); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

using Id3v1Setter = void (*)(lame_t, const char*);

// Sets a text of both tags: the ID3v1 field in the machine's code page, and
// the ID3v2 frame (which replaces the Latin-1 copy LAME makes of the ID3v1
// field) in Latin-1 when ISO-8859-1 holds the text, else in UTF-16 with a
// byte-order mark.
bool SetTagText(lame_t lame, Id3v1Setter setId3v1, const char* frameId, const std::string& utf8) {
  // An empty text sets no field in either tag and still counts as success.
  if (utf8.empty()) return true;
  setId3v1(lame, win::Utf8ToAnsi(utf8).c_str());
  std::string latin1;
  std::vector<unsigned short> utf16{0xFEFF};  // LAME writes the units in the mark's order
  bool isLatin1 = true;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = win::NextUtf8(utf8, i);
    // isLatin1 stays true only while every code point fits in one byte; latin1 is filled
    // regardless but is used only in that case.
    isLatin1 = isLatin1 && c <= 0xFF;
    latin1 += static_cast<char>(c);
    // Code points above U+FFFF become surrogate pairs: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (c >= 0x10000) {
      utf16.push_back(static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(static_cast<unsigned short>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      utf16.push_back(static_cast<unsigned short>(c));
    }
  }
  // The zero unit ends the UTF-16 string for LAME.
  utf16.push_back(0);
  if (isLatin1) return id3tag_set_textinfo_latin1(lame, frameId, latin1.c_str()) == 0;
  return id3tag_set_textinfo_utf16(lame, frameId, utf16.data()) == 0;
}

}  // namespace

bool WriteToneMp3(const std::string& hostPath, const ToneMp3& tone, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  // Rejects zero, negative and over-an-hour lengths; the longest, 3600 s at 44100 Hz, is
  // 158,760,000 samples and still fits the long sample count below.
  if (tone.seconds <= 0 || tone.seconds > 3600) return fail("the tone must last between 0 and 3600 seconds");
  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) return fail("LAME cannot start");
  lame_set_in_samplerate(lame.get(), tone.sampleRate);
  lame_set_out_samplerate(lame.get(), tone.sampleRate);
  // Both channels carry the same samples, so joint stereo costs little over mono.
  lame_set_num_channels(lame.get(), 2);
  lame_set_mode(lame.get(), JOINT_STEREO);
  if (tone.vbr) {
    lame_set_VBR(lame.get(), vbr_default);
    // LAME's VBR quality runs from 0 (best) to 9.
    lame_set_VBR_quality(lame.get(), 4);
  } else {
    lame_set_brate(lame.get(), tone.bitRateKbps);
  }
  // Automatic tagging is off so LAME does not put tags in its encoded output; both tags are
  // fetched and written explicitly below.
  lame_set_write_id3tag_automatic(lame.get(), 0);
  id3tag_init(lame.get());
  id3tag_add_v2(lame.get());
  if (!SetTagText(lame.get(), id3tag_set_title, "TIT2", tone.title) ||
      !SetTagText(lame.get(), id3tag_set_artist, "TPE1", tone.artist) ||
      !SetTagText(lame.get(), id3tag_set_album, "TALB", tone.album)) {
    return fail("LAME refuses these tag texts");
  }
  // The genre goes to LAME as its decimal number; -1 leaves it out.
  if (tone.genre >= 0) id3tag_set_genre(lame.get(), std::to_string(tone.genre).c_str());
  // Must follow every setting and precede the tag and encode calls below.
  if (lame_init_params(lame.get()) < 0) return fail("LAME refuses these settings");

  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(hostPath.c_str(), "wb"));
  if (!out) return fail("cannot write " + hostPath);
  // A null buffer asks for the needed size; the second call fills the buffer and returns the bytes
  // written.
  std::vector<unsigned char> tag(lame_get_id3v2_tag(lame.get(), nullptr, 0));
  std::size_t tagSize = lame_get_id3v2_tag(lame.get(), tag.data(), tag.size());
  std::fwrite(tag.data(), 1, tagSize, out.get());

  // One MPEG-1 Layer III frame holds 1152 samples per channel.
  const int block = 1152;
  std::vector<short> left(block), right(block);
  // LAME's worst case for one call is 1.25 times the samples plus 7200 bytes.
  std::vector<unsigned char> mp3(block * 5 / 4 + 7200);
  // The default 3.0 s at 44100 Hz gives 132300 samples: 114 full blocks and a last one of 972.
  long total = static_cast<long>(tone.seconds * tone.sampleRate);
  for (long done = 0; done < total; done += block) {
    int n = static_cast<int>(std::min<long>(block, total - done));
    for (int i = 0; i < n; ++i) {
      double t = static_cast<double>(done + i) / tone.sampleRate;
      // An amplitude of 8000 is about a quarter of the 16-bit range, so the tone never clips.
      left[static_cast<std::size_t>(i)] = static_cast<short>(8000 * std::sin(2 * M_PI * tone.frequency * t));
      right[static_cast<std::size_t>(i)] = left[static_cast<std::size_t>(i)];
    }
    int bytes = lame_encode_buffer(lame.get(), left.data(), right.data(), n, mp3.data(), static_cast<int>(mp3.size()));
    if (bytes < 0) return fail("LAME failed to encode");
    std::fwrite(mp3.data(), 1, static_cast<std::size_t>(bytes), out.get());
  }
  // Emits the frames LAME still holds buffered.
  int bytes = lame_encode_flush(lame.get(), mp3.data(), static_cast<int>(mp3.size()));
  if (bytes > 0) std::fwrite(mp3.data(), 1, static_cast<std::size_t>(bytes), out.get());
  unsigned char v1[128];
  std::size_t v1Size = lame_get_id3v1_tag(lame.get(), v1, sizeof v1);
  std::fwrite(v1, 1, v1Size, out.get());
  // The LAME/Xing frame over the first audio frame gives decoders the exact length.
  std::vector<unsigned char> frame(lame_get_lametag_frame(lame.get(), nullptr, 0));
  std::size_t frameSize = lame_get_lametag_frame(lame.get(), frame.data(), frame.size());
  if (frameSize > 0) {
    // The first audio frame starts right after the ID3v2 tag, so tagSize is its offset.
    std::fseek(out.get(), static_cast<long>(tagSize), SEEK_SET);
    std::fwrite(frame.data(), 1, frameSize, out.get());
  }
  // Errors from any earlier fwrite or fseek show in the stream's error flag, which is checked once
  // here after flushing.
  if (std::fflush(out.get()) != 0 || std::ferror(out.get())) return fail("cannot write " + hostPath);
  return true;
}

}  // namespace kl570
