#pragma once
// A one-line text field. Typing reaches it through the key-input protocol while it is first
// responder, replacing the selection or going in at the caret; its delegate may refuse a change
// or a Return. A tap into it selects its whole text, so that typing replaces it; a desktop
// keyboard moves the caret (arrows, Home, End), deletes either way, selects all (Ctrl+A) and
// calls the edit off (Escape: the text it started from comes back and editing ends). Each accepted change posts
// UITextFieldTextDidChangeNotification (object: the field); setText posts nothing. Its
// accessory view rides on the keyboard while the field is first responder.
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextField;

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

// The return key's label; the values are the platform's.
enum class ReturnKeyType { Default = 0, Done = 9 };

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

class TextField : public Control, public KeyInput, public DesktopKeyInput {
 public:
  using Control::Control;

  const std::string& text() const { return text_; }
  // The caret goes to the end.
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder) { changeShown(placeholder_, placeholder); }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { changeShown(secure_, secure); }
  void setBorderStyle(TextBorderStyle style) { changeShown(borderStyle_, style); }
  double fontSize() const { return fontSize_; }
  void setFontSize(double size) { changeShown(fontSize_, size); }
  TextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  bool isEditing() const { return isFirstResponder(); }
  // Draws the caret and selection as while editing, for a field that takes the keys without
  // being first responder (an alert's).
  void setShowsEditing(bool shows) { changeShown(showsEditing_, shows); }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  std::shared_ptr<View> inputAccessoryView() const override { return inputAccessoryView_; }
  // Takes effect the next time the field becomes first responder.
  void setInputAccessoryView(std::shared_ptr<View> accessory) { inputAccessoryView_ = std::move(accessory); }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Key input: text replaces the selection; "\n" is Return.
  bool hasText() const override { return !text_.empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void deleteForward();

  // The selection in bytes of the text; empty at the caret.
  std::size_t selectionStart() const { return selectionStart_; }
  std::size_t selectionEnd() const { return selectionEnd_; }
  void selectAll();

  // A desktop keyboard.
  bool keyDown(const std::string& key, KeyModifiers modifiers) override;
  void typeText(const std::string& text) override { insertText(text); }
  std::string selectedText() override;

  // The text (dots for secure entry) or the placeholder, in the border, with a caret while
  // editing.
  void draw(Canvas& canvas) const override;

 protected:
  void tappedInside() override {
    if (becomeFirstResponder()) selectAll();
  }

 private:
  // Replaces the bytes [start, end) and puts the caret after the replacement.
  void replace(std::size_t start, std::size_t end, const std::string& replacement);
  void placeCaret(std::size_t at);
  std::size_t previousCharacter(std::size_t from) const;
  std::size_t nextCharacter(std::size_t from) const;

  std::string text_;
  std::string textBeforeEditing_;
  std::size_t selectionStart_ = 0;
  std::size_t selectionEnd_ = 0;
  std::string placeholder_;
  bool secure_ = false;
  bool showsEditing_ = false;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  double fontSize_ = 17;
  TextFieldDelegate* delegate_ = nullptr;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::shared_ptr<View> inputAccessoryView_;
};

}  // namespace platform
