#pragma once
// The items that travel through the engine's queues: a packet or buffer, or a control message
// (end: nothing more will come; flush: everything queued before a seek is void; drain: the input
// has been read to its end, and what the decoder holds comes out, while a seek may still follow).
#include <atomic>
#include <memory>
#include <optional>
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

// Takes a free item from a decoder's pool, waiting while none is free. A reset (a seek, a stop)
// leaves a message in the pool to end such a wait, and the wait ends (answering nothing) when
// the reset is newer than `handled`, the generation the decoder works for. A message of a reset
// that the decoder has taken up already, which it did not wait through, is passed over: taken
// as a wake-up, it would drop the item the decoder is making now, a picture or sound of the
// new place.
template <class Item>
std::optional<Item> takeFreeItem(MessageQueue<Item>& pool, unsigned handled, const std::atomic<unsigned>& generation) {
  while (auto taken = pool.dequeue()) {
    if (auto* item = std::get_if<Item>(&*taken)) return std::move(*item);
    if (handled != generation.load()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tandor
