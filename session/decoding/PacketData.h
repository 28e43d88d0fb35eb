#pragma once
// A holder for one demultiplexed packet. The packet record comes from the library's allocator
// as an empty packet; releasing the holder always releases the payload with the record, whether
// or not it was duplicated, so packets that are read and dropped leak nothing.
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

 private:
  AVPacket* packet_;
};

}  // namespace tandor
