#pragma once
// The pages a person asks to print, as typed into the print options: "" for every page, else
// page numbers and ranges separated by commas ("1-3, 5"). Parsing is a pure function.
#include <optional>
#include <string>

namespace platform {

// The ranges in the print system's form ("1-3,5"), "" for every page; nullopt when the text is
// not a list of page numbers and increasing ranges from 1.
std::optional<std::string> pageRangesFromText(const std::string& text);

}  // namespace platform
