#pragma once
// Whether the web service demands a newer application before a remote session may start: the
// bundle version below the stored "v" while the stored "update" says "YES".
#include <optional>
#include <string>

namespace tandor {

// Compares two version texts run by run: runs of digits by their numeric value, anything else
// character by character. Answers <0, 0 or >0.
int compareDigitRuns(const std::string& a, const std::string& b);

bool updateRequired(const std::string& bundleVersion, const std::optional<std::string>& latest,
                    const std::optional<std::string>& update);

// The same for this application's bundle version and what the web service's reply stored.
bool versionUpgradeRequired();

}  // namespace tandor
