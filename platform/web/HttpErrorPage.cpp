#include "platform/web/HttpErrorPage.h"

#include "platform/foundation/Text.h"
#include "platform/net/Url.h"

namespace platform {

std::string httpErrorPage(int status, const std::string& url) {
  auto parsed = Url::parse(url);
  std::string host = parsed && !parsed->host().empty() ? parsed->host() : url;
  std::string heading;
  std::string detail;
  if (status == 404 || status == 410) {
    heading = "This " + host + " page can\u2019t be found";
    detail = "No webpage was found for the web address: " + url;
  } else if (status == 401 || status == 403) {
    heading = "Access to " + host + " was denied";
    detail = "You don\u2019t have authorization to view this page.";
  } else if (status >= 500) {
    heading = "This page isn\u2019t working";
    detail = host + " is currently unable to handle this request.";
  } else {
    heading = "This page isn\u2019t working";
    detail = "If the problem continues, contact the site owner.";
  }
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + text::escapeHTML(host) +
         "</title></head><body style=\"font-family:sans-serif;margin:15% 10% 0;color:#202124\"><h1 "
         "style=\"font-size:1.6em;font-weight:normal\">" +
         text::escapeHTML(heading) + "</h1><p>" + text::escapeHTML(detail) +
         "</p><p style=\"color:#5f6368\">HTTP ERROR " + std::to_string(status) + "</p></body></html>";
}

}  // namespace platform
