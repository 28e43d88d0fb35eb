/*
 * Owns one AVPacket and keeps its size in a shared count until destruction; the size must not
 * change meanwhile, since the same field is subtracted again.
 */
#include "session/decoding/PacketData.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace tandor {

PacketData::PacketData() : packet_(av_packet_alloc()) {}

PacketData::~PacketData() {
  if (countedIn_) *countedIn_ -= packet_->size;
  av_packet_free(&packet_);
}

void PacketData::countIn(std::shared_ptr<std::atomic<std::int64_t>> queued) {
  if (countedIn_) *countedIn_ -= packet_->size;
  countedIn_ = std::move(queued);
  *countedIn_ += packet_->size;
}

bool PacketData::duplicate() { return packet_ && av_packet_make_refcounted(packet_) >= 0; }

}  // namespace tandor
