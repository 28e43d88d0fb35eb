#pragma once
// One demultiplexed packet that owns its data (the reader reuses its buffer for the next read).
#include <atomic>
#include <cstdint>
#include <memory>

struct AVPacket;

namespace tandor {

class PacketData2 {
 public:
  PacketData2();
  ~PacketData2();
  PacketData2(const PacketData2&) = delete;
  PacketData2& operator=(const PacketData2&) = delete;

  AVPacket* packet() const { return packet_; }
  // Makes the packet own a copy of its data; false when that copy could not be made.
  bool duplicate();
  bool isDuplicated() const { return bDuplicated_; }
  // From now until the packet is freed (decoded, or dropped by a flush), its size counts in
  // `queued`, so that the reader knows how much it holds ahead.
  void countIn(std::shared_ptr<std::atomic<std::int64_t>> queued);

 private:
  std::shared_ptr<std::atomic<std::int64_t>> countedIn_;
  AVPacket* packet_;
  bool bDuplicated_ = false;
};

}  // namespace tandor
