/*
 * Holds one process-wide choice in an atomic, so threads may set and read it without a lock.
 */
#include "session/decoding/PictureConversion.h"

#include <atomic>

namespace tandor::pictureconversion {

namespace {
std::atomic<Way> forcedWay{Way::FromRenderer};
}  // namespace

void force(Way way) { forcedWay = way; }

Way forced() { return forcedWay.load(); }

}  // namespace tandor::pictureconversion
