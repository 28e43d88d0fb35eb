#pragma once
// The device's own identity, as a desktop browser of the same engine shows it. The engine runs
// without a window and says so in its product token ("HeadlessChrome/1.2.3"); many sites block
// or degrade such agents, so the marker is taken out, and the version is given in the reduced
// form that desktop browsers send ("Chrome/1.0.0.0"). The agent's metadata (the brands, the
// platform and the client hints built from them) and the languages agree with the agent in use.
#include <optional>
#include <string>

#include "platform/web/devtools/ProtocolTypes.h"

namespace platform {

std::string desktopUserAgent(const std::string& engineUserAgent);

// The metadata a desktop browser of the engine gives with `userAgent` (the reduced major
// version, the platform named by the agent, and the engine's full version, "156.0.7000.12",
// where `engineVersion` is of the agent's major version), or nullopt for an agent of another
// engine, which sends no client hints.
std::optional<devtools::Json> userAgentMetadata(const std::string& userAgent, const std::string& engineVersion = {});

// The user's languages, most preferred first, from the system's locale: "de-DE,de,en-US,en";
// "en-US,en" without a locale. The engine weighs them itself in Accept-Language
// ("de-DE,de;q=0.9,...") and gives them as they are to navigator.languages.
std::string preferredLanguages();

}  // namespace platform
