#pragma once
// Tells, from the pictures of a page's picture stream and the acknowledgements sent for them,
// whether the engine may have left out a paint. The engine sends a picture at each paint of the
// page, but drops the paint when several pictures wait for their acknowledgement, as it counts
// them: a picture crossing an acknowledgement in the pipe counts as waiting too, and a page that
// paints no more after a dropped paint would stay on show as it was. Each start of the stream
// is numbered by the engine: pictures and acknowledgements of a stream that was stopped since
// neither crowd the new one nor stand for it.
#include <chrono>
#include <optional>

#include "platform/foundation/Clock.h"

namespace platform {

class DroppedPictureWatch {
 public:
  // An acknowledgement sent less than this long ago may not have reached the engine yet, on a
  // busy machine, when the next picture was sent.
  static constexpr std::chrono::milliseconds kAcknowledgementLag{500};

  // The stream was started anew: the engine sends the page as it is now, under a new number.
  void restarted();
  // A picture of stream `stream` came at `now`; false for one of a stream older than a picture
  // already come (it is out of date and not to be shown).
  bool received(int stream, TimePoint now);
  // The acknowledgement of a picture of `stream` was sent at `now`.
  void acknowledged(int stream, TimePoint now);
  // A picture came while another one could still count as waiting in the engine, since the
  // stream last started: once the stream goes quiet, the page is to be asked for anew.
  bool mayHaveDropped() const { return mayHaveDropped_; }

 private:
  bool isCurrent(int stream) const { return stream == stream_ && !restarted_; }

  int stream_ = -1;                            // the newest stream a picture came from
  bool restarted_ = false;                     // started anew since: no picture of the new stream has come yet
  int unacknowledged_ = 0;                     // pictures of the current stream whose acknowledgement is not sent
  std::optional<TimePoint> lastAcknowledged_;  // of the current stream
  bool mayHaveDropped_ = false;
};

}  // namespace platform
