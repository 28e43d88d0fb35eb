#pragma once
// What a tab calls its current page once a load ends (finished, failed or stopped): a title
// still waiting for the page ("Loading..." or none) becomes the page's title, or the page's
// address when the page has no title. A title the page already gave is kept.
#include <string>

#include "browser/tabs/BrowserObject.h"

namespace tandor {

// `pageTitle`: the title of the page that loaded; empty for a page without one, or when the
// load failed or was stopped.
void showLoadedTitle(BrowserObject& tab, const std::string& pageTitle);

}  // namespace tandor
