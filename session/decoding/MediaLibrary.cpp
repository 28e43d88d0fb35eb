/*
 * Sets libavformat up once per process; concurrent callers wait in call_once until the first has
 * finished.
 */
#include "session/decoding/MediaLibrary.h"

#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace tandor {

void MediaLibrary::setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    avformat_network_init();
  });
}

}  // namespace tandor
