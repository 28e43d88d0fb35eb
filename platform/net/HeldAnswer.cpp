/*
 * Parks answers in one process-wide queue under generated tokens. Keeping appends at the back, so
 * the front is the oldest and is dropped when the queue is full; taking removes the entry, so a
 * token works once.
 */
#include "platform/net/HeldAnswer.h"

#include <deque>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kMostWaiting = 8;

struct Waiting {
  std::string token;
  std::shared_ptr<HeldAnswer> answer;
};

std::deque<Waiting>& waiting() {
  static std::deque<Waiting> answers;
  return answers;
}

}  // namespace

std::string keepHeldAnswer(std::shared_ptr<HeldAnswer> answer) {
  static unsigned long long kept = 0;
  auto& answers = waiting();
  if (answers.size() >= kMostWaiting) answers.pop_front();
  // The counter only grows, so a dropped answer's token never names a later one.
  std::string token = "held-answer-" + std::to_string(++kept);
  answers.push_back({token, std::move(answer)});
  return token;
}

std::shared_ptr<HeldAnswer> takeHeldAnswer(const std::string& token) {
  auto& answers = waiting();
  for (auto it = answers.begin(); it != answers.end(); ++it) {
    if (it->token != token) continue;
    auto answer = std::move(it->answer);
    answers.erase(it);
    return answer;
  }
  return nullptr;
}

}  // namespace platform
