#pragma once
// One audio-queue buffer on its way through the free-buffer queue. The buffer's user data is its
// slot in the engine's table of sound stamps, written before the buffer is queued and read when
// the queue hands it back.
#include "platform/audio/AudioQueue.h"

namespace tandor {

struct MovieAudioBuffer {
  platform::AudioQueueBuffer* buffer = nullptr;  // owned by the audio queue
};

// What a queued buffer holds. A buffer handed back by a stop (a seek, an end) was never heard:
// its generation, older than the engine's, tells it apart from one whose sound was played.
struct SoundStamp {
  double endsAt = 0;        // the time, in seconds, at which the sound in it ends
  unsigned generation = 0;  // the start or reset the sound was decoded for
  bool last = false;        // the end buffer: the input's sound ends with it
};

}  // namespace tandor
