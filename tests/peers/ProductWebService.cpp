/*
 * Serves a fixed demo page and a profile reply that the test can swap while requests come in:
 * setProfileReply() stores it and answer() copies it out under the same mutex.
 */
#include "tests/peers/ProductWebService.h"

namespace peers {

ProductWebService::ProductWebService(const std::string& address, unsigned short port)
    : server_([this](const testsupport::TestHttpRequest& request) { return answer(request); }, address, port) {
  // server_ already exists here, so the default goes in through the locking setter.
  setProfileReply("{}");
}

void ProductWebService::setProfileReply(testsupport::TestHttpResponse reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void ProductWebService::setProfileReply(const std::string& json, int status) {
  // Leaves the locking to the other overload, as mutex_ cannot be taken twice.
  setProfileReply(testsupport::jsonAnswer(status, json));
}

testsupport::TestHttpResponse ProductWebService::answer(const testsupport::TestHttpRequest& request) {
  // Drops the query, so "/AppsProfile?a=1" still matches.
  auto path = request.target.substr(0, request.target.find('?'));
  if (path == kDemoPagePath) {
    return {.status = 200,
            .headers = {{"Content-Type", "text/html; charset=utf-8"}},
            .body =
                "<html><head><title>Tandor demo</title></head>"
                "<body style=\"margin:0;background:#1d5c8c;color:#fff;font:28px sans-serif\">"
                "<p style=\"padding:40px\">Tandor demo page, served by tandor-peer.</p></body></html>"};
  }
  if (path != "/AppsProfile") return {.status = 404, .body = "not found"};
  std::lock_guard lock(mutex_);
  return reply_;
}

}  // namespace peers
