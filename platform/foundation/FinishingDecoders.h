#pragma once
// Decoders (the session's, and the stopped runs of both movie players) whose threads have been
// told to end but may still be inside the media library (a large picture takes a while to
// decode), and picture views whose render thread may still be drawing: their owner on the main
// thread hands them here instead of waiting, so that the main run loop
// goes on, and each is waited for, then released, on a thread of its own (made off the caller's
// thread too). Before the program ends it waits for all of them, so that no decoder thread
// outlives the program's statics.
#include <functional>
#include <memory>

namespace platform {

class FinishingDecoders {
 public:
  // `join` waits for the decoder's threads; `decoder` is kept until it has returned.
  static void finish(std::shared_ptr<void> decoder, std::function<void()> join);
  // Waits until every decoder handed over so far has finished and been released, and the thread
  // that waited for it has ended.
  static void waitForAll();
};

}  // namespace platform
