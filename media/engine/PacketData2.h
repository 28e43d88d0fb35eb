#pragma once
// The media engine's name for one demultiplexed packet that owns its data: the same holder as
// the session's decoders use.
#include "session/decoding/PacketData.h"

namespace tandor {

using PacketData2 = PacketData;

}  // namespace tandor
