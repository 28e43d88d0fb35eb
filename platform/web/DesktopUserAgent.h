#pragma once
// The device's own user agent: the engine's, as a desktop browser of the same engine sends it.
// The engine runs without a window and says so in its product token ("HeadlessChrome/1.2.3");
// many sites block or degrade such agents, so the marker is taken out ("Chrome/1.2.3").
#include <string>

namespace platform {

std::string desktopUserAgent(const std::string& engineUserAgent);

}  // namespace platform
