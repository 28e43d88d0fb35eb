#pragma once
// The platform's mail composer: a screen holding a message (subject, recipients, body) that the
// user sends or cancels. Whether the device can send mail is configured (no by default: this
// machine has no mail account); messages sent are recorded, never delivered. Tests act as the
// user with send(), cancel() and fail().
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

struct MailError {
  int code = 0;
  std::string description;
};

struct MailMessage {
  std::string subject;
  std::vector<std::string> toRecipients;
  std::string body;
  bool isHTML = false;
};

class MailComposeViewController;

class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController&, MailComposeResult,
                                                        const std::optional<MailError>&) {}
};

class MailComposeViewController : public ViewController {
 public:
  static bool canSendMail();
  static void setCanSendMail(bool canSend);
  // Messages sent since the last clear, oldest first.
  static std::vector<MailMessage> sentMessages();
  static void clearSentMessages();

  MailComposeViewController() : ViewController("MailComposer") {}

  MailComposeViewControllerDelegate* mailComposeDelegate() const { return delegate_; }
  void setMailComposeDelegate(MailComposeViewControllerDelegate* delegate) { delegate_ = delegate; }
  void setSubject(const std::string& subject) { message_.subject = subject; }
  void setToRecipients(const std::vector<std::string>& recipients) { message_.toRecipients = recipients; }
  void setMessageBody(const std::string& body, bool isHTML) {
    message_.body = body;
    message_.isHTML = isHTML;
  }
  const MailMessage& message() const { return message_; }

  // The user's actions; each tells the delegate how the sheet finished.
  void send();
  void cancel();
  void fail(const MailError& error);

 private:
  void finish(MailComposeResult result, const std::optional<MailError>& error);

  MailComposeViewControllerDelegate* delegate_ = nullptr;
  MailMessage message_;
};

}  // namespace platform
