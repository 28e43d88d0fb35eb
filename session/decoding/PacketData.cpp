#include "session/decoding/PacketData.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace tandor {

PacketData::PacketData() : packet_(av_packet_alloc()) {}

PacketData::~PacketData() { av_packet_free(&packet_); }

bool PacketData::duplicate() { return packet_ && av_packet_make_refcounted(packet_) >= 0; }

}  // namespace tandor
