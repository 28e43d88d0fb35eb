#include "platform/web/PagePicture.h"

#include "platform/ui/ImageDecoding.h"
#include "platform/web/devtools/Base64Body.h"

namespace platform {

RGBAImage decodePagePicture(std::string_view base64) {
  auto bytes = devtools::decodeBase64(base64);
  if (!bytes) return {};
  return decodeImage(Data(bytes->begin(), bytes->end()));
}

}  // namespace platform
