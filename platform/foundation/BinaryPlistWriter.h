#pragma once
// Binary property lists ("bplist00") written straight from a Value, in time and memory that grow
// with the size of the value: a history of many thousand pages is written in a fraction of a
// second. Equal strings (a dictionary's keys, above all) are written once and shared.
#include "platform/foundation/Value.h"

namespace platform::plist {

// `root` as a binary property list, with the markers of PlistMarkers.h where it holds what a
// property list cannot.
Data binaryPlist(const Value& root);

}  // namespace platform::plist
