#pragma once
// Whether the engine shows a main document's answer as a page, or would only save it.
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"

namespace platform {

// False for an attachment and for a type the engine does not render (archives, PDF, media,
// anything without a viewer); true for markup, text, the common image types and an answer
// without a type (the engine looks at the bytes).
bool isShownAsPage(const HttpHeaders& responseHeaders);

// The file name a Content-Disposition header gives (RFC 6266: "filename*" in UTF-8 before
// "filename"), reduced to its last path part; nullopt when there is none.
std::optional<std::string> dispositionFileName(const HttpHeaders& responseHeaders);

// The last path part of a name that a page or a server gives a file; nullopt when it has none.
std::optional<std::string> plainFileName(const std::string& name);

// The headers of an answer whose body is read out of the engine decoded: no content or transfer
// encoding, and no length when the length was the encoded body's.
HttpHeaders decodedBodyHeaders(const HttpHeaders& responseHeaders);

}  // namespace platform
