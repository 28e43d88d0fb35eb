#pragma once
// Forces the way the video views created in a scope convert their pictures, and gives the
// choice back to the graphics context at the end of the scope.
#include "session/decoding/PictureConversion.h"

namespace tandor::testconversion {

class ForcedConversion {
 public:
  explicit ForcedConversion(pictureconversion::Way way) { pictureconversion::force(way); }
  ~ForcedConversion() { pictureconversion::force(pictureconversion::Way::FromRenderer); }
  ForcedConversion(const ForcedConversion&) = delete;
  ForcedConversion& operator=(const ForcedConversion&) = delete;
};

inline const char* nameOf(pictureconversion::Way way) {
  switch (way) {
    case pictureconversion::Way::FragmentProgram: return "FragmentProgram";
    case pictureconversion::Way::Processor: return "Processor";
    case pictureconversion::Way::FromRenderer: break;
  }
  return "FromRenderer";
}

}  // namespace tandor::testconversion
