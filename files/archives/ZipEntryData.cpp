#include "files/archives/ZipEntryData.h"

#include <algorithm>
#include <string_view>

#include "files/archives/ZipExtraField.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kInputSize = 256 * 1024;
// Room for the local header's name and extra fields in the first read of an entry.
constexpr std::size_t kUsualNamesAndFields = 1024;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

}  // namespace

ZipEntryData::ZipEntryData(int archiveFd, std::uint64_t archiveSize, const ZipEntryRecord& entry,
                           std::vector<char>& input)
    : fd_(archiveFd), entry_(entry), input_(input) {
  if (entry.method != kStored && entry.method != kDeflated) return;
  if (entry.method == kStored && entry.compressedSize != entry.size) return;
  // The local header, and with it as much of a small entry's data as the buffer holds: one
  // read for most entries of an archive of many small files.
  // (A stored entry's data is read straight into the caller's block.)
  input_.resize(kInputSize);
  std::uint64_t at = entry.localHeaderOffset;
  std::size_t first = entry.method == kStored
                          ? kLocalHeaderSize
                          : static_cast<std::size_t>(std::min<std::uint64_t>(
                                kInputSize, kLocalHeaderSize + kUsualNamesAndFields + entry.compressedSize));
  long read = readArchiveAt(fd_, input_.data(), first, at);
  if (read < static_cast<long>(kLocalHeaderSize)) return;
  std::string_view header(input_.data(), static_cast<std::size_t>(read));
  if (!header.starts_with(std::string_view("PK\x03\x04", 4))) return;
  std::uint64_t dataStart = at + kLocalHeaderSize + readLittleEndian(header, 26, 2) + readLittleEndian(header, 28, 2);
  if (dataStart > archiveSize || entry.compressedSize > archiveSize - dataStart) return;
  nextInput_ = dataStart;
  inputLeft_ = entry.compressedSize;
  if (entry.method == kDeflated) {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return;
    inflating_ = true;
    // The compressed bytes already read lie in the buffer after the header.
    std::uint64_t inBuffer = static_cast<std::uint64_t>(read) - std::min<std::uint64_t>(read, dataStart - at);
    inBuffer = std::min(inBuffer, inputLeft_);
    stream_.next_in = reinterpret_cast<Bytef*>(input_.data() + (inBuffer > 0 ? dataStart - at : 0));
    stream_.avail_in = static_cast<uInt>(inBuffer);
    nextInput_ += inBuffer;
    inputLeft_ -= inBuffer;
  }
  open_ = true;
}

ZipEntryData::~ZipEntryData() {
  if (inflating_) inflateEnd(&stream_);
}

long ZipEntryData::read(char* into, std::size_t capacity) {
  if (!open_ || damaged_) return -1;
  if (ended_ || capacity == 0) return 0;
  long count = entry_.method == kStored ? readStored(into, capacity) : inflateInto(into, capacity);
  if (count < 0) {
    damaged_ = true;
    return -1;
  }
  produced_ += static_cast<std::uint64_t>(count);
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, reinterpret_cast<const Bytef*>(into), static_cast<z_size_t>(count)));
  return count;
}

long ZipEntryData::readStored(char* into, std::size_t capacity) {
  auto count = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, inputLeft_));
  if (count == 0) {
    ended_ = true;
    return 0;
  }
  long read = readArchiveAt(fd_, into, count, nextInput_);
  if (read != static_cast<long>(count)) return -1;
  nextInput_ += count;
  inputLeft_ -= count;
  return read;
}

bool ZipEntryData::refill() {
  if (inputLeft_ == 0) return false;
  auto count = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), inputLeft_));
  if (readArchiveAt(fd_, input_.data(), count, nextInput_) != static_cast<long>(count)) return false;
  stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
  stream_.avail_in = static_cast<uInt>(count);
  nextInput_ += count;
  inputLeft_ -= count;
  return true;
}

long ZipEntryData::inflateInto(char* into, std::size_t capacity) {
  // One byte more than the declared size may come out: that byte shows the data runs past it.
  std::uint64_t room = entry_.size - produced_ + 1;
  stream_.next_out = reinterpret_cast<Bytef*>(into);
  stream_.avail_out = static_cast<uInt>(std::min<std::uint64_t>({capacity, room, UINT32_MAX}));
  const uInt offered = stream_.avail_out;
  while (stream_.avail_out == offered) {
    if (stream_.avail_in == 0 && !refill()) return -1;  // cut short
    int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return -1;
  }
  auto count = static_cast<std::uint64_t>(offered - stream_.avail_out);
  if (produced_ + count > entry_.size) return -1;
  return static_cast<long>(count);
}

}  // namespace tandor::archives
