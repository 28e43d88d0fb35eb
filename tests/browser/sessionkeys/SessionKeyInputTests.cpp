// The session's key input alone, over a session that records the keys it is sent: the latched
// Ctrl, Alt and Fn held around typed text and let go after it, Backspace from an emptied capture
// field, the key bar's keys, and the game keys on each engine.
#include "browser/session/SessionKeyInput.h"

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "tests/support/TempHome.h"

namespace {

using Sent = std::vector<std::string>;

// A session that records the keys it is sent; everything else does nothing.
struct KeyRecorder : tandor::RemoteBrowserProtocol {
  // The overrides with empty bodies satisfy the interface and leave no trace. A call to one of
  // them therefore does not show up in a comparison of sent keys.
  void gotoLocation(const std::optional<std::string>&) override {}
  void sendCookies() override {}
  void requestCookies() override {}
  void sendActivateTab(const std::string&) override {}
  void sendCloseTab(const std::string&) override {}
  void sendNewTab(const std::string&) override {}
  void disconnect() override {}
  void stop() override {}
  void enterBackground() override {}
  void enterForeground() override {}
  void startFlashConnection() override {}
  // The key calls append one readable line each, so a test compares the whole sequence, order and
  // repeats included, with a single list. "type" and "send" keep keyTyped and sendKeyTyped apart,
  // since both carry text.
  void delKeyTyped() override { sent.push_back("del"); }
  void backspaceKeyTyped() override { sent.push_back("backspace"); }
  void keyTyped(const std::string& text) override { sent.push_back("type " + text); }
  void sendKeyTyped(const std::string& text) override { sent.push_back("send " + text); }
  // Press and release are separate entries: code 119 pressed and let go gives "action 119 down",
  // then "action 119 up".
  void sendActionKeyPressed(std::uint32_t code, bool pressed) override {
    sent.push_back("action " + std::to_string(code) + (pressed ? " down" : " up"));
  }
  void tabKeyTyped() override { sent.push_back("tab"); }
  void escKeyTyped() override { sent.push_back("esc"); }
  void specialKeyTyped(int code) override { sent.push_back("arrow " + std::to_string(code)); }
  void flagsChanged(std::uint32_t flags) override { sent.push_back("flags " + std::to_string(flags)); }
  void setMouseMode(int) override {}
  void resizeFrame(platform::Rect) override {}
  void resetInterationTimer() override {}
  void setDelegate(tandor::RemoteConnectionDelegate*) override {}

  Sent sent;
};

// The tag matters for the arrow keys, where it is the code that gets sent: a key tagged 4 is
// recorded as "arrow 4".
std::shared_ptr<platform::Button> keyTitled(const std::string& title, int tag = 0) {
  auto key = std::make_shared<platform::Button>();
  key->setTitle(title, platform::ControlStateNormal);
  key->setTag(tag);
  return key;
}

// Members are built in the order they are declared, so the session and its pointer exist before
// the key input whose callback reads them, and outlive it. The field comes after the input and is
// therefore handed over in the constructor body.
class SessionKeyInputTest : public ::testing::Test {
 protected:
  SessionKeyInputTest() {
    keys.setCaptureField(field);
    keys.startCapturing();
  }

  // The user types `text` into the capture field after its sentinel.
  void type(const std::string& text) {
    // The sentinel stays in front of the text, as it does when a user types after it. A field
    // emptied of it means Backspace instead.
    field->setText(tandor::kCaptureSentinel + text);
    platform::NotificationCenter::defaultCenter().post(platform::UITextFieldTextDidChangeNotification, field.get());
  }

  testsupport::TempHome home;
  KeyRecorder session;
  // The callback reads this pointer each time it is asked, so a test can take the session away
  // after the input was built.
  KeyRecorder* target = &session;
  tandor::SessionKeyInput keys{[this] { return target; }};
  std::shared_ptr<platform::TextField> field = std::make_shared<platform::TextField>(platform::Rect{});
};

// Pressing a latch sends nothing yet; the flags go out when text arrives. Ctrl and then Fn add up
// to both masks, "ab" goes as one text, and the release runs backwards: Fn is dropped first, which
// leaves Ctrl, then 0.
TEST_F(SessionKeyInputTest, LatchedModifiersAreHeldAroundTheNextTextAndLetGoAfterIt) {
  keys.specialKeyPressed(*keyTitled(tandor::kKeyBarCtrl));
  keys.specialKeyPressed(*keyTitled(tandor::kKeyBarFn));
  type("ab");
  const auto ctrl = std::to_string(tandor::kCtrlMask);
  const auto both = std::to_string(tandor::kCtrlMask | tandor::kFnMask);
  EXPECT_EQ(session.sent, (Sent{"flags " + ctrl, "flags " + both, "type ab", "flags " + ctrl, "flags 0"}));
  EXPECT_EQ(field->text(), tandor::kCaptureSentinel) << "the field starts over at its sentinel";

  session.sent.clear();
  type("c");
  EXPECT_EQ(session.sent, Sent{"type c"}) << "the latches were let go";
}

TEST_F(SessionKeyInputTest, AnEmptiedFieldIsABackspaceAndNothingReachesAMissingSession) {
  field->setText("");
  platform::NotificationCenter::defaultCenter().post(platform::UITextFieldTextDidChangeNotification, field.get());
  EXPECT_EQ(session.sent, Sent{"backspace"});
  EXPECT_EQ(field->text(), tandor::kCaptureSentinel);

  session.sent.clear();
  // Without a session the key is dropped, yet the field must still return to its sentinel, or the
  // leftover "x" would be part of the next change.
  target = nullptr;
  type("x");
  keys.specialKeyPressed(*keyTitled(tandor::kKeyBarTab));
  EXPECT_TRUE(session.sent.empty());
  EXPECT_EQ(field->text(), tandor::kCaptureSentinel);
}

TEST_F(SessionKeyInputTest, EachKeyBarKeySendsItsKey) {
  struct Case {
    std::string title;
    int tag;
    Sent sent;
  };
  // All rows go through one key input, so a latch from an earlier row can carry over. Ctrl expects
  // an empty list because pressing it only latches.
  const Case cases[] = {
      {tandor::kKeyBarTab, 0, {"tab"}},
      {tandor::kKeyBarSpace, 0, {"send  "}},
      {tandor::kKeyBarEsc, 0, {"esc"}},
      {tandor::kKeyBarDel, 0, {"del"}},
      {"←", 1, {"arrow 1"}},
      {"→", 4, {"arrow 4"}},
      {tandor::kKeyBarCtrl, 0, {}},
      {tandor::kKeyBarDone, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    session.sent.clear();
    keys.specialKeyPressed(*keyTitled(c.title, c.tag));
    EXPECT_EQ(session.sent, c.sent);
  }
}

// The character "w" has code 119. Press and release together give one typed "w" on the framebuffer
// engine, while the newer one gets both halves. A key without a title sends nothing on either.
TEST_F(SessionKeyInputTest, GameKeysTypeOnceOnTheFramebufferEngineAndGoDownAndUpOnTheNewerOne) {
  auto w = keyTitled("w");
  auto untitled = keyTitled("");
  for (bool framebuffer : {false, true}) {
    SCOPED_TRACE(framebuffer ? "framebuffer engine" : "newer engine");
    // The engine changes while the same input lives on, so the stored value has to be looked up
    // after construction for both rounds to pass.
    platform::UserDefaults::standard().setInteger(tandor::QuilmFlashEngineV2, framebuffer ? 0 : 1);
    session.sent.clear();
    for (auto* key : {untitled.get(), w.get()}) {
      keys.typeGameKey(*key, true);
      keys.typeGameKey(*key, false);
    }
    EXPECT_EQ(session.sent, framebuffer ? Sent{"type w"} : (Sent{"action 119 down", "action 119 up"}));
  }
}

}  // namespace
