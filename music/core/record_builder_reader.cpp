/*
 * Serves id3lib's ID3_Reader calls from an open file handle while keeping the read position in
 * memory. The constructor opens the file and records its size. startAt sets a base offset so that
 * id3lib's position 0 maps to a later file offset, and it shrinks size_ to match. peekChar and
 * small reads go through load, which caches one 32 KB block aligned on id3lib positions, while
 * readChars sends large reads straight to readAt; readFileAt reads by absolute file offset,
 * ignoring the base.
 */
#include "music/core/record_builder_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win/files.h"
#include "platform/win/last_error.h"

namespace virelo {

namespace {
// A tag and the first frames fit in a block or two; so does the end of a
// file with its ID3v1 and Lyrics3 tags.
constexpr std::uint32_t kBlockSize = 32 * 1024;
}  // namespace

Id3FileReader::Id3FileReader(const std::string& path) {
  file_ = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                           win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!isOpen()) return;
  win::DWORD high = 0;
  win::DWORD low = win::GetFileSize(file_, &high);
  // GetFileSize answers INVALID_FILE_SIZE both on failure and for a real low word of that value;
  // only a non-zero last error marks a failure.
  bool failed = low == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS;
  // id3lib keeps positions in 32 bits; its "no position" is all ones.
  if (failed || high != 0 || low == std::numeric_limits<std::uint32_t>::max()) {
    close();
    return;
  }
  // With no start offset yet, id3lib sees the whole file.
  size_ = fileSize_ = low;
}

Id3FileReader::~Id3FileReader() { close(); }

void Id3FileReader::close() {
  if (isOpen()) win::CloseHandle(file_);
  file_ = win::INVALID_HANDLE_VALUE;
  size_ = fileSize_ = base_ = 0;
  position_ = 0;
  block_.clear();
}

void Id3FileReader::startAt(std::uint32_t offset) {
  // An offset past the end is clamped to the file size, which leaves size_ at zero so every read
  // returns nothing; startAt(100) on a 60-byte file gives base_ 60 and size_ 0.
  base_ = std::min(offset, fileSize_);
  size_ = fileSize_ - base_;
  position_ = 0;
  // The cached block is keyed by id3lib positions, which shift with the base, so it must be
  // dropped.
  block_.clear();
  blockStart_ = 0;
}

std::size_t Id3FileReader::readFileAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) {
  if (offset >= fileSize_) return 0;
  // Clamped to the file's end: asking for 100 bytes at offset 950 of a 1000-byte file reads 50.
  std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, fileSize_ - offset));
  std::uint32_t done = 0;
  while (done < wanted) {
    std::uint32_t got = readAt(offset + done, buffer + done, wanted - done);
    // Zero means a read error or the end of the file; stopping here keeps the loop from spinning.
    if (got == 0) break;
    done += got;
  }
  return done;
}

ID3_Reader::pos_type Id3FileReader::setCur(pos_type position) {
  // A seek past the end stops at the end, so later reads return nothing.
  position_ = std::min<std::uint32_t>(position, size_);
  return position_;
}

ID3_Reader::int_type Id3FileReader::peekChar() {
  if (position_ >= size_ || !load(position_)) return END_OF_READER;
  return block_[position_ - blockStart_];
}

ID3_Reader::size_type Id3FileReader::readChars(char_type buffer[], size_type length) {
  // setCur and the reads keep position_ no greater than size_, so this subtraction cannot wrap.
  std::uint32_t wanted = std::min<std::uint32_t>(length, size_ - position_);
  std::uint32_t done = 0;
  while (done < wanted) {
    std::uint32_t left = wanted - done;
    // The direct path is taken only when the position is outside the cached block; otherwise the
    // cached bytes are used first and the rest may go direct on the next pass.
    if (left >= kBlockSize && !(position_ >= blockStart_ && position_ < blockStart_ + block_.size())) {
      // Large reads (a picture frame) bypass the block.
      std::uint32_t got = readAt(std::uint64_t{base_} + position_, buffer + done, left);
      done += got;
      position_ += got;
      // A short direct read means an error or the end of the file; the bytes got so far still
      // count.
      if (got < left) break;
      continue;
    }
    if (!load(position_)) break;
    std::uint32_t offset = position_ - blockStart_;
    // Takes what remains of the block: position 40000 with a full block at 32768 gives offset 7232
    // and at most 25536 bytes.
    std::uint32_t take = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(block_.size()) - offset);
    std::memcpy(buffer + done, block_.data() + offset, take);
    done += take;
    position_ += take;
  }
  return done;
}

ID3_Reader::size_type Id3FileReader::skipChars(size_type length) {
  // Skipping only moves the in-memory position; nothing is read.
  std::uint32_t skipped = std::min<std::uint32_t>(length, size_ - position_);
  position_ += skipped;
  return skipped;
}

bool Id3FileReader::load(std::uint32_t position) {
  if (position >= blockStart_ && position < blockStart_ + block_.size()) return true;
  if (!isOpen() || position >= size_) return false;
  // Block starts are multiples of 32 KB in id3lib positions, so position 70000 loads from 65536.
  std::uint32_t start = position - position % kBlockSize;
  block_.resize(std::min<std::uint32_t>(kBlockSize, size_ - start));
  std::uint32_t got = readAt(std::uint64_t{base_} + start, block_.data(), static_cast<std::uint32_t>(block_.size()));
  // A short read shrinks the block to what was read, so block_.size() marks exactly the valid
  // bytes.
  block_.resize(got);
  blockStart_ = start;
  // False when the read stopped before reaching position.
  return position < start + got;
}

std::uint32_t Id3FileReader::readAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) {
  if (!isOpen()) return 0;
  // SetFilePointer takes the offset as a low word plus a high word passed by pointer.
  win::LONG high = static_cast<win::LONG>(offset >> 32);
  if (win::SetFilePointer(file_, static_cast<win::LONG>(offset & 0xFFFFFFFFu), &high, win::FILE_BEGIN) ==
          win::INVALID_SET_FILE_POINTER &&
      win::GetLastError() != win::ERROR_SUCCESS) {
    return 0;
  }
  win::DWORD got = 0;
  if (!win::ReadFile(file_, buffer, length, &got, nullptr)) return 0;
  return got;
}

}  // namespace virelo
