/*
 * Builds the saved-server form in code and passes the user's choice to one callback. The
 * constructor only keeps the starting texts, since the fields do not exist until loadView makes
 * them; viewDidLoad then copies the texts in. Both buttons end in the same callback, which tells
 * them apart by its argument.
 */
#include "cloud/network/RemoteServerConfig.h"

#include "platform/foundation/Bundle.h"

namespace tandor {

using namespace platform;

RemoteServerConfig::RemoteServerConfig(std::string nibName, std::int32_t /*serverType*/, std::string serverName,
                                       std::string path, std::string userName, std::string password, Answer action)
    : ViewController(std::move(nibName)),
      initialServerName_(std::move(serverName)),
      initialPath_(std::move(path)),
      initialUserName_(std::move(userName)),
      initialPassword_(std::move(password)),
      action_(std::move(action)) {}

void RemoteServerConfig::loadView() {
  // A 400 x 330 panel: the kind, the four fields, then Cancel and OK.
  auto view = std::make_shared<View>(Rect(0, 0, 400, 330));
  view->setBackgroundColor(Color::white());
  serverType_ = std::make_shared<SegmentedControl>(std::vector<std::string>{"FTP"}, Rect(20, 20, 360, 30));
  serverType_->setSelectedSegmentIndex(0);
  view->addSubview(serverType_);

  // Each field takes the current `top` and moves it down 45, leaving 14 points below a 31-point
  // field. The tops are 65, 110, 155 and 200, which leaves 245, so the buttons span 250 to 294
  // inside the 330-point panel.
  double top = 65;
  auto field = [&](const std::string& placeholder) {
    auto made = std::make_shared<TextField>(Rect(20, top, 360, 31));
    made->setBorderStyle(TextBorderStyle::RoundedRect);
    made->setPlaceholder(localized(placeholder));
    view->addSubview(made);
    top += 45;
    return made;
  };
  serverName_ = field("Server");
  serverPath_ = field("Path");
  userName_ = field("User name");
  password_ = field("Password");
  password_->setSecureTextEntry(true);

  cancelButton_ = std::make_shared<Button>(ButtonType::RoundedRect, Rect(20, top + 5, 170, 44));
  okayButton_ = std::make_shared<Button>(ButtonType::RoundedRect, Rect(210, top + 5, 170, 44));
  cancelButton_->setTitle(localized("Cancel"));
  okayButton_->setTitle(localized("OK"));
  // The form owns the buttons and they own these handlers, so a strong capture would keep the form
  // alive for good. A touch that arrives after the form is gone fails the lock and does nothing.
  std::weak_ptr<ViewController> self = weak_from_this();
  cancelButton_->addTarget(ControlEventTouchUpInside, [self](Control&) {
    if (auto form = std::static_pointer_cast<RemoteServerConfig>(self.lock())) form->cancelSelected();
  });
  okayButton_->addTarget(ControlEventTouchUpInside, [self](Control& sender) {
    if (auto form = std::static_pointer_cast<RemoteServerConfig>(self.lock())) {
      form->okaySelected(static_cast<Button&>(sender));
    }
  });
  view->addSubview(cancelButton_);
  view->addSubview(okayButton_);
  setView(view);
}

// A view loaded again after an unload starts from the constructor's texts, not from what was
// typed.
void RemoteServerConfig::viewDidLoad() {
  serverName_->setText(initialServerName_);
  serverPath_->setText(initialPath_);
  userName_->setText(initialUserName_);
  password_->setText(initialPassword_);
}

// From here until the next loadView the accessors return nullptr, so the owner has to read the
// fields earlier.
void RemoteServerConfig::viewDidUnload() {
  serverType_.reset();
  serverName_.reset();
  serverPath_.reset();
  userName_.reset();
  password_.reset();
  okayButton_.reset();
  cancelButton_.reset();
}

void RemoteServerConfig::okaySelected(Button& sender) {
  if (action_) action_(&sender);
}

void RemoteServerConfig::cancelSelected() {
  if (action_) action_(nullptr);
}

}  // namespace tandor
