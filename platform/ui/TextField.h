#pragma once
// A one-line text field. Typing reaches it through the key-input protocol while it is first
// responder; its delegate may refuse a change or a Return. Each accepted change posts
// UITextFieldTextDidChangeNotification (object: the field); setText posts nothing.
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextField;

inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // `range` in UTF-16 code units of the current text.
  virtual bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextSpan, const std::string&) {
    return true;
  }
  // Return was pressed; the field never inserts a line break.
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public Control, public KeyInput {
 public:
  using Control::Control;

  const std::string& text() const { return text_; }
  void setText(const std::string& text) { text_ = text; }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder) { placeholder_ = placeholder; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }
  TextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  bool isEditing() const { return isFirstResponder(); }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Key input: text goes at the end; "\n" is Return.
  bool hasText() const override { return !text_.empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;

 protected:
  void tappedInside() override { becomeFirstResponder(); }

 private:
  void replace(std::size_t byteStart, const std::string& replacement);

  std::string text_;
  std::string placeholder_;
  bool secure_ = false;
  TextFieldDelegate* delegate_ = nullptr;
};

}  // namespace platform
