#pragma once
// The data of one zip entry, stored or deflated, read from the archive by its local header and
// handed out block by block. No more than the size the directory declares is handed out: data
// that runs past it is damage, and so is data that ends before it or whose CRC-32 differs.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/archives/ZipDirectory.h"

namespace tandor::archives {

class ZipEntryData {
 public:
  // `input` is the buffer that compressed bytes are read into; it is kept between entries.
  ZipEntryData(int archiveFd, std::uint64_t archiveSize, const ZipEntryRecord& entry, std::vector<char>& input);
  ~ZipEntryData();
  ZipEntryData(const ZipEntryData&) = delete;
  ZipEntryData& operator=(const ZipEntryData&) = delete;

  // False when the local header is missing or damaged, the data lies past the archive's end,
  // or the entry is compressed by a method other than storing or deflating.
  bool isOpen() const { return open_; }
  // Up to `capacity` bytes of the entry; 0 once it is all read; -1 when its data is damaged.
  long read(char* into, std::size_t capacity);
  // Every byte was read, as many as declared, with the declared CRC-32.
  bool isIntact() const { return ended_ && !damaged_ && produced_ == entry_.size && crc_ == entry_.crc; }

 private:
  long readStored(char* into, std::size_t capacity);
  long inflateInto(char* into, std::size_t capacity);
  // Refills the input buffer from the archive; false when the compressed data is all read.
  bool refill();

  int fd_;
  const ZipEntryRecord& entry_;
  std::vector<char>& input_;
  std::uint64_t nextInput_ = 0;  // where the next compressed bytes are read
  std::uint64_t inputLeft_ = 0;  // compressed bytes not yet read
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  z_stream stream_{};
  bool inflating_ = false;
  bool open_ = false;
  bool ended_ = false;
  bool damaged_ = false;
};

}  // namespace tandor::archives
