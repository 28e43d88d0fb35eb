#include "browser/CrashWarningPage.h"

#include "platform/foundation/Text.h"

namespace tandor {

std::string crashWarningPage(const std::string& iconAddress, const std::string& address) {
  std::string safe = platform::text::escapeHTML(address);
  // A link may only lead to a web address; anything else (a script address) is shown as text.
  bool web = address.starts_with("http://") || address.starts_with("https://");
  std::string link = web ? "<a href=\"" + safe + "\">" + safe + "</a>" : safe;
  return "<html><body><center><div style=\"font-family:arial;font-size:18px;color:red;\">"
         "<br><br><br><br><img src=\"" +
         platform::text::escapeHTML(iconAddress) +
         "\"><br><br>"
         "The website with url " +
         safe +
         " may have caused the app to terminate unexpectedly. <br><br>"
         "You can reload " +
         link +
         " or go to some other sites by typing a new url in the url bar.<br><br>"
         " If you reload the same site, it may cause the app to terminate unexpectedly again."
         "</div></center></body></html>";
}

}  // namespace tandor
