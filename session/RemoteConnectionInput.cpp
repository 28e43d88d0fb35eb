// The session view's input: the keys, the keyboard view with its toolbar, the touches and
// gestures, local zoom and scrolling and the game controls, made with the view; what they need
// of the view, and where the view's own events go.
#include "session/RemoteConnection.h"
#include "session/RemoteConnectionInputHost.h"
#include "session/input/KeyToolbar.h"

namespace tandor {

void RemoteConnection::createInput() {
  inputHost_ = std::make_unique<InputHost>(*this);
  keys_ = std::make_unique<SessionKeys>(*inputHost_);
  localZoom_ = std::make_unique<LocalZoom>(*inputHost_, *this);
  touchInput_ = std::make_unique<TouchInput>(*inputHost_, *this, *localZoom_);
  touchInput_->install();

  keyboardToolbar_ = KeyToolbar::make(bounds().width(), *keys_);
  qmKeyboard_ = std::make_shared<QMKeyboard>();
  qmKeyboard_->setDelegate(this);
  qmKeyboard_->setInputAccessoryView(keyboardToolbar_);
  addSubview(qmKeyboard_);

  // Above the picture, the pointer and the keyboard view (the stream view goes below the pointer).
  reminderView_ = std::make_shared<ReminderView>(frame());
  addSubview(reminderView_);

  gameControls_ = std::make_unique<GameControls>(*keys_, *this);
  gameControls_->createGameControls();

  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kToggleKeyboardNotification,
                                          [this](const platform::Notification&) { keys_->toggleKeyboard(); }));
  observers_.push_back(
      center.addObserver(kShowKeyboardNotification, [this](const platform::Notification&) { showKeyboard(); }));
  observers_.push_back(
      center.addObserver(kHideKeyboardNotification, [this](const platform::Notification&) { hideKeyboard(); }));
}

void RemoteConnection::stopInput() {
  if (qmKeyboard_) {
    qmKeyboard_->setDelegate(nullptr);
    qmKeyboard_->resignFirstResponder();
  }
  gameControls_.reset();
  touchInput_.reset();
  localZoom_.reset();
  keys_.reset();
}

void RemoteConnection::showKeyboard() { keys_->showKeyboard(); }

void RemoteConnection::hideKeyboard() { keys_->hideKeyboard(); }

double RemoteConnection::keyboardCoveredHeight() const { return localZoom_ ? localZoom_->keyboardAllowance() : 0; }

void RemoteConnection::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  touchInput_->touchesBegan(touches, event);
}

void RemoteConnection::touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  touchInput_->touchesMoved(touches, event);
}

void RemoteConnection::touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  touchInput_->touchesEnded(touches, event);
}

void RemoteConnection::touchesCancelled(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  touchInput_->touchesCancelled(touches, event);
}

void RemoteConnection::editingStarted(QMKeyboard&) { keys_->editingStarted(); }

void RemoteConnection::editingEnded(QMKeyboard&) { keys_->editingEnded(); }

void RemoteConnection::textInsertedWithText(QMKeyboard&, const std::string& text) { keys_->textInserted(text); }

void RemoteConnection::deleteKeyPressed(QMKeyboard&) { keys_->deleteKeyPressed(); }

void RemoteConnection::arrowKeyPressedWithDirection(QMKeyboard&, int direction) {
  keys_->arrowKeyPressedWithDirection(direction);
}

void RemoteConnection::desktopKeyPressed(QMKeyboard&, std::uint32_t character) {
  // Down and up, as a typed letter goes.
  keys_->sendKeyPressed(character, true);
  keys_->sendKeyPressed(character, false);
}

}  // namespace tandor
