/*
 * Keeps the can-send setting and the sent messages in one process-wide state shared by the
 * composers, while each composer has its own message and delegate. The three user actions end in
 * finish(), which reports the outcome to the delegate, or drops it when none is set.
 */
#include "platform/services/MailComposeViewController.h"

#include <mutex>

namespace platform {
namespace {
struct MailState {
  std::mutex mutex;
  bool canSend = false;
  std::vector<MailMessage> sent;
};

MailState& state() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static MailState* s = new MailState();
  return *s;
}
}  // namespace

bool MailComposeViewController::canSendMail() {
  std::lock_guard lock(state().mutex);
  return state().canSend;
}

void MailComposeViewController::setCanSendMail(bool canSend) {
  std::lock_guard lock(state().mutex);
  state().canSend = canSend;
}

std::vector<MailMessage> MailComposeViewController::sentMessages() {
  std::lock_guard lock(state().mutex);
  return state().sent;
}

void MailComposeViewController::clearSentMessages() {
  std::lock_guard lock(state().mutex);
  state().sent.clear();
}

void MailComposeViewController::send() {
  {
    // The lock ends before finish(): a delegate that calls sentMessages() would otherwise deadlock
    // on the same mutex.
    std::lock_guard lock(state().mutex);
    state().sent.push_back(message_);
  }
  finish(MailComposeResult::Sent, std::nullopt);
}

void MailComposeViewController::cancel() { finish(MailComposeResult::Cancelled, std::nullopt); }

void MailComposeViewController::fail(const MailError& error) { finish(MailComposeResult::Failed, error); }

void MailComposeViewController::finish(MailComposeResult result, const std::optional<MailError>& error) {
  if (delegate_) delegate_->mailComposeControllerDidFinishWithResult(*this, result, error);
}

}  // namespace platform
