// The encoder interface of mp3enc.dll, in the form of the BladeEnc DLL
// interface: a stream opened with a configuration, fed blocks of 16-bit
// interleaved stereo samples, and closed. The records keep a packed
// 32-bit layout; a stream handle is a small number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bladeenc {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = std::int32_t;
using HBE_STREAM = std::uint32_t;
using BE_ERR = std::uint32_t;

constexpr DWORD BE_CONFIG_MP3 = 0;

constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;

constexpr BYTE BE_MP3_MODE_STEREO = 0;
constexpr BYTE BE_MP3_MODE_JSTEREO = 1;
constexpr BYTE BE_MP3_MODE_DUALCHANNEL = 2;
constexpr BYTE BE_MP3_MODE_MONO = 3;

#pragma pack(push, 1)
struct BE_CONFIG_MP3_FORMAT {
  DWORD dwSampleRate;  // 32000, 44100 or 48000: the rate of the file
  BYTE byMode;         // BE_MP3_MODE_*
  WORD wBitrate;       // kbit/s
  BOOL bPrivate;
  BOOL bCRC;
  BOOL bCopyright;
  BOOL bOriginal;
};

struct BE_CONFIG {
  DWORD dwConfig;  // BE_CONFIG_MP3
  BE_CONFIG_MP3_FORMAT mp3;
};

struct BE_VERSION {
  BYTE byDLLMajorVersion;
  BYTE byDLLMinorVersion;
  BYTE byMajorVersion;  // of the encoder engine
  BYTE byMinorVersion;
  BYTE byDay;
  BYTE byMonth;
  WORD wYear;
  char zHomepage[129];
  BYTE byAlphaLevel;
  BYTE byBetaLevel;
  BYTE byMMXEnabled;
  BYTE btReserved[125];
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG_MP3_FORMAT) == 23);
static_assert(sizeof(BE_CONFIG) == 27);
static_assert(sizeof(BE_VERSION) == 265);

// The entry points, as a caller looks them up by name.
using BEINITSTREAM = BE_ERR (*)(BE_CONFIG* config, DWORD* samples, DWORD* bufferSize, HBE_STREAM* stream);
using BEENCODECHUNK = BE_ERR (*)(HBE_STREAM stream, DWORD samples, const short* pcm, BYTE* output, DWORD* outputSize);
using BEDEINITSTREAM = BE_ERR (*)(HBE_STREAM stream, BYTE* output, DWORD* outputSize);
using BECLOSESTREAM = BE_ERR (*)(HBE_STREAM stream);
using BEVERSION = void (*)(BE_VERSION* version);
using BEWRITEVBRHEADER = BE_ERR (*)(const char* fileName);

}  // namespace bladeenc
