#pragma once
// A loopback web-suggestion feed: "/complete/search?output=toolbar&q=<text>" answers the
// suggestions set for that text as <suggestion data="…"/> elements (none for other texts),
// after an optional delay.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace peers {

class SuggestionFeed {
 public:
  SuggestionFeed();

  // `query` as it stands escaped in the request; `values` as they go into the attribute.
  void answer(const std::string& query, std::vector<std::string> values, double delaySeconds = 0);
  std::string server() const { return "http://" + http_.hostAndPort(); }
  std::vector<testsupport::TestHttpRequest> requests() const { return http_.requests(); }

 private:
  struct Answer {
    std::vector<std::string> values;
    double delaySeconds = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  testsupport::TestHttpServer http_;
};

}  // namespace peers
