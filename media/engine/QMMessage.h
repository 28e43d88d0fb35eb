#pragma once
// The items that travel through the engine's queues: a packet or buffer, or a control message
// (end: nothing more will come; flush: everything queued before a seek is void; drain: the input
// has been read to its end, and what the decoder holds comes out, while a seek may still follow).
#include <memory>
#include <variant>

#include "session/decoding/ThreadSafeQueue.h"

namespace tandor {

struct QMMessage {
  static constexpr int kEnd = 1;
  static constexpr int kFlush = 2;
  static constexpr int kDrain = 3;
  int message = 0;
};

// A queue of `Item`s or messages; a consumer tells them apart by the alternative held.
template <class Item>
using MessageQueue = ThreadSafeQueue<std::variant<Item, QMMessage>>;

}  // namespace tandor
