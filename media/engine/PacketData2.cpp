/*
 * Owns one libavcodec packet and keeps its size in a shared byte count from countIn until
 * destruction.
 */
#include "media/engine/PacketData2.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace tandor {

PacketData2::PacketData2() : packet_(av_packet_alloc()) {}

PacketData2::~PacketData2() {
  if (countedIn_) *countedIn_ -= packet_->size;
  av_packet_free(&packet_);
}

void PacketData2::countIn(std::shared_ptr<std::atomic<std::int64_t>> queued) {
  // A packet counted before leaves its former count first, so its size never stands in two.
  if (countedIn_) *countedIn_ -= packet_->size;
  countedIn_ = std::move(queued);
  *countedIn_ += packet_->size;
}

bool PacketData2::duplicate() {
  if (packet_ == nullptr || av_packet_make_refcounted(packet_) < 0) return false;
  bDuplicated_ = true;
  return true;
}

}  // namespace tandor
