/*
 * Serves suggestion lists over HTTP from a map that the test fills, with a mutex between the
 * test's thread and the handler.
 */
#include "tests/peers/SuggestionFeed.h"

namespace peers {
namespace {
constexpr std::string_view kQueryPrefix = "/complete/search?output=toolbar&q=";
}

SuggestionFeed::SuggestionFeed()
    : http_([this](const testsupport::TestHttpRequest& request) {
        // Stays empty and undelayed when nothing matches, so an unknown text or path still gets
        // status 200 and an empty list.
        Answer answer;
        if (request.target.starts_with(kQueryPrefix)) {
          std::lock_guard lock(mutex_);
          // The key is the whole rest of the target, still escaped.
          auto it = answers_.find(request.target.substr(kQueryPrefix.size()));
          if (it != answers_.end()) answer = it->second;
        }
        std::string body = "<?xml version=\"1.0\"?><toplevel>";
        for (const auto& value : answer.values)
          body += "<CompleteSuggestion><suggestion data=\"" + value + "\"/></CompleteSuggestion>";
        body += "</toplevel>";
        return testsupport::TestHttpResponse{
            200, {{"Content-Type", "text/xml; charset=utf-8"}}, body, answer.delaySeconds};
      }) {}

void SuggestionFeed::answer(const std::string& query, std::vector<std::string> values, double delaySeconds) {
  std::lock_guard lock(mutex_);
  answers_[query] = {std::move(values), delaySeconds};
}

}  // namespace peers
