#pragma once
// A holder for one demultiplexed packet. The packet record comes from the library's allocator
// as an empty packet; releasing the holder always releases the payload with the record, whether
// or not it was duplicated, so packets that are read and dropped leak nothing.
#include <atomic>
#include <cstdint>
#include <memory>

struct AVPacket;

namespace tandor {

class PacketData {
 public:
  PacketData();
  ~PacketData();
  PacketData(const PacketData&) = delete;
  PacketData& operator=(const PacketData&) = delete;

  // Makes the packet own a private, reference-counted copy of its payload (the demuxer's
  // buffer is reused by the next read). False when the copy could not be made.
  bool duplicate();
  AVPacket* packet() const { return packet_; }
  // From now until the holder is released (decoded, or dropped by a flush), the packet's size
  // counts in `queued`, so that a reader knows how much it holds ahead.
  void countIn(std::shared_ptr<std::atomic<std::int64_t>> queued);

 private:
  std::shared_ptr<std::atomic<std::int64_t>> countedIn_;
  AVPacket* packet_;
};

}  // namespace tandor
