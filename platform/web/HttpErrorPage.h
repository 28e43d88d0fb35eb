#pragma once
// The page shown for an HTTP error answer that brought no page of its own (an empty body): the
// engine would show a blank page under no title. This one names the site in its title and
// says what went wrong, as a desktop browser of the same engine does.
#include <string>

namespace platform {

std::string httpErrorPage(int status, const std::string& url);

}  // namespace platform
