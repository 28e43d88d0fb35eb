#pragma once
// The alert that a page tool shows instead of acting when the active tab streams a session: it
// only informs, with one Dismiss button, and needs nothing of the screen.
#include <string>

namespace tandor {

inline constexpr int kStreamingAlertTag = 10000;

// `title` and `message` are localised here.
void showStreamingAlert(const std::string& title, const std::string& message);

}  // namespace tandor
