#include "media/engine/PacketData2.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace tandor {

PacketData2::PacketData2() : packet_(av_packet_alloc()) {}

PacketData2::~PacketData2() { av_packet_free(&packet_); }

bool PacketData2::duplicate() {
  if (packet_ == nullptr || av_packet_make_refcounted(packet_) < 0) return false;
  bDuplicated_ = true;
  return true;
}

}  // namespace tandor
