#pragma once
// Whether the engine shows a main document's answer as a page, or would only save it.
#include "platform/net/HttpTypes.h"

namespace platform {

// False for an attachment and for a type the engine does not render (archives, PDF, media,
// anything without a viewer); true for markup, text, the common image types and an answer
// without a type (the engine looks at the bytes).
bool isShownAsPage(const HttpHeaders& responseHeaders);

}  // namespace platform
