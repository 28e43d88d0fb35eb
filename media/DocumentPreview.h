#pragma once
// The preview of a document shown in a web view: the page's picture, at the web view's size,
// written as JPEG atomically.
#include <string>

#include "platform/web/WebView.h"

namespace tandor {

// False when the web view has no picture or it cannot be written.
bool writeDocumentPreview(platform::WebView& webView, const std::string& path, double quality);

}  // namespace tandor
