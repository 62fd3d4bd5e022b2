/*
 * Loads one firmware component file named in the configuration. Its text header is scanned for
 * product and component version numbers. The binary image is then taken from the file, after a
 * marker when a header was found, decrypted when the configuration says so, and kept in a byte
 * array that callers read in chunks. The constructor runs ReadVersions before LoadImage, because
 * the version state decides whether the marker is searched for. The load result becomes the last
 * error and is recorded under the component's index.
 */
#include "updater/device/kv_fw_component.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/win/crt.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "updater/app/kv_config_info.h"
#include "updater/device/kv_decrypt.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_text.h"
#include "updater/device/kv_updater.h"

namespace pendrel {
namespace {

const char kProductLabel[] = "Product Version:";
const char kComponentLabel[] = "Component Version:";
// A header line holds at most this many characters before its line feed.
constexpr int kLongestLine = 79;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One "%u" conversion as the C library does it: blanks, an optional sign,
// digits; a value beyond 32 bits saturates, a minus sign negates.
bool scanUnsigned(const char*& p, std::uint32_t& out) {
  while (isSpace(*p)) ++p;
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  // When no digit follows, nothing is consumed apart from the leading blanks, which p has already
  // skipped.
  if (*q < '0' || *q > '9') return false;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; *q >= '0' && *q <= '9'; ++q) {
    value = value * 10 + static_cast<std::uint64_t>(*q - '0');
    // Clamping keeps value small enough that later digits never overflow 64 bits: "99999999999"
    // gives 0xFFFFFFFF.
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  auto v = static_cast<std::uint32_t>(value);
  // A minus sign wraps the value: "-1" gives 0xFFFFFFFF and "-5" gives 0xFFFFFFFB. An overflowed
  // value stays 0xFFFFFFFF even when it is negative.
  out = overflow ? 0xFFFFFFFFu : negative ? 0u - v : v;
  p = q;
  return true;
}

// The whole file in binary; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool& opened) {
  // opened lets LoadImage tell a failed open, which it reports with the system error, from a
  // failed read.
  opened = false;
  win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                      win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  opened = true;
  win::DWORD high = 0;
  win::DWORD size = win::GetFileSize(file, &high);
  // Only sizes that could be read and fit in 32 bits are accepted, so high must be 0.
  bool ok = !(size == win::INVALID_FILE_SIZE && high == 0xFFFFFFFFu) && high == 0;
  if (ok) {
    bytes.resize(size);
    win::DWORD got = 0;
    // An empty file succeeds without calling ReadFile.
    ok = size == 0 || (win::ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
  }
  win::CloseHandle(file);
  return ok;
}

}  // namespace

// Returns false only for blank text; otherwise true even when no number parses, with the unparsed
// fields left 0. " 2.10.3" gives 2, 10, 3; "2.x" gives 2, 0, 0; each value is cut to 16 bits, so
// 70000 becomes 4464.
bool ScanVersionNumbers(const char* text, CKvVersionInfo& out) {
  out = CKvVersionInfo();
  const char* p = text;
  while (isSpace(*p)) ++p;
  if (!*p) return false;
  std::uint16_t* fields[3] = {&out.m_major, &out.m_minor, &out.m_revision};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != '.') break;
      ++p;
    }
    std::uint32_t value = 0;
    if (!scanUnsigned(p, value)) break;
    *fields[i] = static_cast<std::uint16_t>(value);
  }
  return true;
}

CKvFwComponent::CKvFwComponent(CKvUpdater* owner, std::uint8_t index)
    : CKvBase("CKvFwComponent"), m_owner(owner), m_index(index) {
  std::wstring name;
  std::string path;
  // With no configuration or no file name for this index, the path stays empty and LoadImage
  // reports the file as not found.
  if (owner && owner->m_config && owner->m_config->GetComponentFileName(index, name) == kKvOk)
    path = WideToAnsi(name);
  ReadVersions(path);
  m_lastError = LoadImage(path);
  if (owner && owner->m_errorInfo) owner->m_errorInfo->Record(*this, index);
}

CKvFwComponent::~CKvFwComponent() = default;

void CKvFwComponent::ReadVersions(const std::string& path) {
  m_versionState = kNone;
  if (path.empty()) return;
  win::crt::FILE* file = win::crt::fopen(path.c_str(), "r");
  if (!file) return;  // LoadImage fails on the same file
  bool product = false, component = false;
  // The buffer holds 79 characters, the line feed and the terminator.
  char line[kLongestLine + 2];
  // Reading stops as soon as both versions are found, so the lines after them are never read.
  while (!(product && component)) {
    // Zeroing means memchr only finds a line feed that fgets actually wrote.
    std::memset(line, 0, sizeof line);
    if (!win::crt::fgets(line, sizeof line, file)) break;
    // A line without its line feed is either the last one or too long.
    if (!std::memchr(line, '\n', sizeof line - 1) && !win::crt::feof(file)) break;
    if (win::crt::ferror(file)) break;
    // A line that holds the product label is not searched for the component label.
    if (const char* at = std::strstr(line, kProductLabel)) {
      if (ScanVersionNumbers(at + sizeof kProductLabel - 1, m_productVersion)) {
        product = true;
        m_versionState = component ? kBoth : kProductOnly;
      }
    } else if (const char* at2 = std::strstr(line, kComponentLabel)) {
      if (ScanVersionNumbers(at2 + sizeof kComponentLabel - 1, m_componentVersion)) {
        component = true;
        m_versionState = product ? kBoth : kComponentOnly;
      }
    }
  }
  win::crt::fclose(file);
}

std::int32_t CKvFwComponent::LoadImage(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  bool opened = false;
  bool read = false;
  try {
    read = !path.empty() && readWholeFile(path, bytes, opened);
  } catch (const std::bad_alloc&) {
    return kKvOutOfMemory;
  }
  if (!opened) {
    // An empty path is reported as file not found, without asking the system.
    m_systemError = path.empty() ? win::ERROR_FILE_NOT_FOUND : win::GetLastError();
    return kKvComponentFileOpen;
  }
  m_systemError = 0;
  // A file that opened but could not be read, including one of 4 GiB or more, is reported as
  // having no marker.
  if (!read) return kKvComponentFileNoMarker;

  std::size_t start = 0;
  // A file with a version header carries its image after the first marker; a file without a header
  // is image throughout.
  if (m_versionState != kNone) {
    std::size_t p = 0;
    bool found = false;
    // The size check keeps bytes.size() - sizeof kMarker from wrapping for files shorter than the
    // marker.
    for (; bytes.size() >= sizeof kMarker && p <= bytes.size() - sizeof kMarker; ++p)
      if (std::memcmp(&bytes[p], kMarker, sizeof kMarker) == 0) {
        found = true;
        break;
      }
    if (!found) return kKvComponentFileNoMarker;
    start = p + sizeof kMarker;
  }
  const std::uint8_t* image = bytes.data() + start;
  auto length = static_cast<std::uint32_t>(bytes.size() - start);

  std::unique_ptr<std::uint8_t[]> decrypted;
  std::uint8_t encrypted = 0;
  // A record that is not present counts as not encrypted.
  if (m_owner->m_config->GetComponentEncrypted(m_index, encrypted) == kKvOk && encrypted == 1) {
    std::uint32_t outLength = 0;
    CKvDecrypt decrypt(image, length, decrypted, outLength);
    if (decrypt.GetLastError() != kKvOk) return decrypt.GetLastError();
    image = decrypted.get();
    length = outLength;
  }

  // The nothrow allocation gives null on failure, which is reported as out of memory, like a
  // failed array.
  auto array = std::unique_ptr<CKvByteArray>(new (std::nothrow) CKvByteArray(length, "CKvByteArray"));
  if (!array || array->GetLastError() != kKvOk) return kKvOutOfMemory;
  array->CopyFrom(image, length, 0);
  m_image = std::move(array);
  return kKvOk;
}

std::uint32_t CKvFwComponent::GetImageSize() const { return m_image ? m_image->GetCount() : 0; }

std::int32_t CKvFwComponent::ReadChunk(std::uint32_t offset, std::uint32_t length, CKvByteArray& out) const {
  // A buffer of the right length is used again: every byte is written below.
  if (out.GetCount() != length && out.Resize(length) != kKvOk) return kKvOutOfMemory;
  // Bytes past the image end read as 0xFF: with a 1000-byte image, offset 900 and length 256, 100
  // bytes are copied and the last 156 stay 0xFF. An offset at or past the end gives all 0xFF.
  if (length) std::memset(out.Data(), 0xFF, length);
  std::uint32_t size = GetImageSize();
  if (offset < size) {
    std::uint32_t take = size - offset < length ? size - offset : length;
    m_image->CopyTo(out.Data(), take, offset);
  }
  return kKvOk;
}

std::int32_t CKvFwComponent::CopyChunk(std::uint32_t offset, std::uint32_t length, std::uint8_t* buffer) const {
  // The chunk is built in a temporary array and then copied out, so buffer must hold length bytes.
  CKvByteArray chunk(0, "CKvByteArray");
  std::int32_t r = ReadChunk(offset, length, chunk);
  if (r != kKvOk) return r;
  return chunk.CopyTo(buffer, length, 0);
}

}  // namespace pendrel
