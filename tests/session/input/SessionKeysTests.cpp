// Keys to the server: the keysym table, typed text, fixed keys, modifiers, the toolbar's
// buttons with the arrow repeat on the manual clock, and keyboard visibility.
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "session/input/KeysymTable.h"
#include "session/input/SessionKeys.h"
#include "tests/session/input/RecordingInputHost.h"

using namespace tandor;
using testsupport::key;
using Messages = std::vector<peers::ReceivedMessage>;

// Each code is looked up in two ways that agree inside the table and differ outside it. As a
// character, an unlisted code gets 0x1000000 added, the Unicode keysym form, so 0x20AC becomes
// 0x10020AC. As a special key it passes unchanged, which lets callers hand in a finished keysym
// such as 0xFF09.
TEST(KeysymTableTest, CharactersAndSpecialKeys) {
  struct Case {
    std::uint32_t code;
    std::uint32_t asCharacter;
    std::uint32_t asSpecialKey;
  };
  const Case cases[] = {
      {'a', 0x61, 0x61},
      {'A', 0x41, 0x41},            // no shift is added for capitals
      {0xE9, 0xE9, 0xE9},           // e-acute, inside the table
      {0x20AC, 0x10020AC, 0x20AC},  // the euro sign: Unicode keysym, or unchanged as a special key
      {9, 0xFF09, 0xFF09},
      {10, 10, 10},  // line feed keeps the identity
      {13, 0xFF0D, 0xFF0D},
      {25, 0xFF09, 0xFF09},
      {27, 0xFF1B, 0xFF1B},
      {127, 0xFF08, 0xFF08},
      {0xF700, 0xFF52, 0xFF52},
      {0xF703, 0xFF53, 0xFF53},
      {0xF704, 0xFFBE, 0xFFBE},  // F1
      {0xF70F, 0xFFC9, 0xFFC9},  // F12
      {0xF710, 0xF710, 0xF710},  // F13 keeps the identity
      {0xF72A, 0xF72A, 0xF72A},  // begin
      {0xF727, 0xFF63, 0xFF63},
      {0xF728, 0xFFFF, 0xFFFF},
      {0xF72D, 0xFF56, 0xFF56},
      {0xFF09, 0x100FF09, 0xFF09},  // already a keysym
      {0x1F600, 0x101F600, 0x1F600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(KeysymTable::keysymForCharacter(c.code), c.asCharacter);
    EXPECT_EQ(KeysymTable::keysymForSpecialKey(c.code), c.asSpecialKey);
  }
  EXPECT_EQ(KeysymTable::entry(256 + 0x2B), 0xFF57u);  // end
  // Three results have to be told apart: a keysym, a zero that is a value in its own right, and no
  // value at all for a flag that is not listed.
  EXPECT_EQ(KeysymTable::keysymForModifier(0x20000), 0xFFE1u);
  EXPECT_EQ(KeysymTable::keysymForModifier(0x100000), 0u);
  EXPECT_FALSE(KeysymTable::keysymForModifier(0x200000));
}

TEST(SessionKeysTest, TypedTextBecomesKeyDownAndUpPairs) {
  struct Case {
    std::string typed;
    Messages expected;
  };
  // Typed text is split into characters and not bytes, so the two bytes of the second row give one
  // key pair. The newline arrives as Return (0xFF0D) although the table leaves code 10 as it is,
  // so typing has to translate it separately.
  const Case cases[] = {
      {"a\n", {key(true, 0x61), key(false, 0x61), key(true, 0xFF0D), key(false, 0xFF0D)}},
      {"\xC3\xA9", {key(true, 0xE9), key(false, 0xE9)}},
      {"\xE2\x82\xAC", {key(true, 0x10020AC), key(false, 0x10020AC)}},
      // Outside the basic plane: one character, one keysym (not two surrogate halves).
      {"\xF0\x9F\x98\x80", {key(true, 0x101F600), key(false, 0x101F600)}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new host for each row keeps the messages of earlier rows out of the comparison.
    testsupport::RecordingInputHost host;
    SessionKeys keys(host);
    keys.sendKeyTyped(c.typed);
    EXPECT_EQ(host.messages(), c.expected);
    EXPECT_EQ(host.decodeError(), "");
  }
}

TEST(SessionKeysTest, FixedKeysAndActionKeys) {
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  keys.sendEscapeKey();
  keys.sendTabKey();
  keys.sendInsertKeyCode();
  keys.sendDeleteKeyCode();
  keys.sendBackspaceKeyCode();
  // The codes are this method's own: 1 left, 2 up, 3 down, 4 right. An unknown one such as 7 still
  // sends a key message, with keysym 0.
  for (int arrow : {1, 2, 3, 4, 7}) keys.sendArrowKeyCode(arrow);
  keys.sendActionKeyPressed(0x64, true);
  // Escape and Tab send a press and a release, while insert, delete, backspace and the arrows send
  // the press alone.
  EXPECT_EQ(host.messages(),
            (Messages{key(true, 0xFF1B), key(false, 0xFF1B), key(true, 0xFF09), key(false, 0xFF09), key(true, 0xFF63),
                      key(true, 0xFFFF), key(true, 0xFF08), key(true, 0xFF51), key(true, 0xFF52), key(true, 0xFF54),
                      key(true, 0xFF53), key(true, 0), testsupport::actionKey(true, 0x64)}));
  // One interaction is counted for each of the 13 messages, releases included.
  EXPECT_EQ(host.interactions, 13);

  // The combination is nested, with the modifiers released in the reverse order of their presses.
  // It gets a host of its own because, unlike the keys above, it must count no interaction.
  testsupport::RecordingInputHost combo;
  SessionKeys comboKeys(combo);
  comboKeys.sendCmdOptEsc();
  EXPECT_EQ(combo.messages(), (Messages{key(true, 0xFFE9), key(true, 0xFFE7), key(true, 0xFF1B), key(false, 0xFF1B),
                                        key(false, 0xFFE7), key(false, 0xFFE9)}));
  EXPECT_EQ(combo.interactions, 0);
}

TEST(SessionKeysTest, ModifierChangesInOrderAndSwitchedOffByTheBrowserFace) {
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  // The changes go out from the lowest flag up, so shift (0x20000) comes before control (0x40000)
  // whatever the order here. The unlisted flag and the low bits produce no message.
  keys.flagsChanged(0x40000 | 0x20000 | 0x200000 | 0x1234);
  // Only the difference to the previous flags is sent: control goes up, and shift, still held, is
  // not repeated.
  keys.flagsChanged(0x20000);
  EXPECT_EQ(host.messages(), (Messages{key(true, 0xFFE1), key(true, 0xFFE3), key(false, 0xFFE3)}));

  testsupport::RecordingInputHost browser;
  browser.keyboardUp = true;
  SessionKeys browserKeys(browser);
  // With modifier changes off, the copy button is reduced to a plain "c", and the control state
  // must not be left switched on afterwards.
  browserKeys.setSendsModifierChanges(false);
  browserKeys.specialKeyPressed(kKeyTagCopy, "copy");
  EXPECT_EQ(browser.messages(), (Messages{key(true, 'c'), key(false, 'c')}));
  EXPECT_FALSE(browserKeys.specialkeyCtrlDown());
}

TEST(SessionKeysTest, ToolbarButtonsByTagThenTitle) {
  testsupport::RecordingInputHost host;
  host.keyboardUp = true;
  SessionKeys keys(host);
  // A known tag decides the key. With tag 0 the title decides instead, after the blanks around it
  // are removed, so "  space " types a blank.
  keys.specialKeyPressed(kKeyTagEscape, " esc ");
  keys.specialKeyPressed(kKeyTagTab, " tab ");
  keys.specialKeyPressed(0, "  space ");
  EXPECT_EQ(host.messages(), (Messages{key(true, 0xFF1B), key(false, 0xFF1B), key(true, 0xFF09), key(false, 0xFF09),
                                       key(true, ' '), key(false, ' ')}));

  // These two buttons switch a state on that is kept beyond the press.
  keys.specialKeyPressed(0, "  alt  ");
  keys.specialKeyPressed(0, " fn ");
  EXPECT_TRUE(keys.specialkeyAltDown());
  EXPECT_TRUE(keys.specialkeyFnDown());
  keys.specialKeyPressed(0, "Done");
  EXPECT_FALSE(host.keyboardUp);

  int uploads = 0;
  // The upload button is announced through the notification center, so the test counts the posts.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kUploadImageForDocEditorNotification, [&](const platform::Notification&) { ++uploads; });
  keys.specialKeyPressed(kKeyTagUploadImage, "");
  EXPECT_EQ(uploads, 1);
}

TEST(SessionKeysTest, TypingWithTheKeyboardDownSendsNothing) {
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  // Both ways of typing are ignored while the keyboard is down. The single scroll fix counted at
  // the end shows that the ignored calls do not ask for one either.
  keys.keyTyped("x");
  keys.specialKeyPressed(0, "space");
  EXPECT_TRUE(host.messages().empty());
  host.keyboardUp = true;
  keys.keyTyped("x");
  EXPECT_EQ(host.messages().size(), 2u);
  EXPECT_EQ(host.scrollFixes, 1);
}

TEST(SessionKeysTest, HeldArrowRepeatsAfterADelayUntilReleased) {
  platform::ManualClock clock;
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  // An arrow works even though the host's keyboard is down, unlike the typed keys. The first press
  // goes out at once, and the repeats are further presses with no release between them.
  keys.specialKeyPressed(kKeyTagLeft, "");
  clock.advanceSeconds(0.79);
  EXPECT_EQ(host.messages().size(), 1u);
  clock.advanceSeconds(0.26);  // 1.05 s: repeats at 0.8, 0.9 and 1.0
  EXPECT_EQ(host.messages(), Messages(4, key(true, 0xFF51)));
  // Cancelling has to stop the timer as well; a whole further second would otherwise bring about
  // ten more presses.
  keys.cancelArrowKey();
  clock.advanceSeconds(1);
  EXPECT_EQ(host.messages().size(), 4u);
  EXPECT_FALSE(keys.arrowRepeating());
}

TEST(SessionKeysTest, PressingAnotherArrowStopsTheFirstOnesRepeat) {
  platform::ManualClock clock;
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  keys.specialKeyPressed(kKeyTagLeft, "");
  clock.advanceSeconds(0.5);
  keys.specialKeyPressed(kKeyTagUp, "");
  // The clock is now at 1.35 s. The up arrow, pressed at 0.5, repeats once at 1.3 and would next
  // do so at 1.4; the left arrow adds nothing after its first press.
  clock.advanceSeconds(0.85);  // the left arrow's timer would have fired at 0.8
  EXPECT_EQ(host.messages(), (Messages{key(true, 0xFF51), key(true, 0xFF52), key(true, 0xFF52)}));
  keys.cancelArrowKey();
  clock.advanceSeconds(1);
  EXPECT_EQ(host.messages().size(), 3u);
}

TEST(SessionKeysTest, RepeatWithoutATagStops) {
  platform::ManualClock clock;
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  keys.specialKeyPressed(kKeyTagDown, "");
  // Without a tag there is no key to repeat, so the call ends the running repeat and only the
  // first press remains.
  keys.arrowKeysRepeat(std::nullopt);
  clock.advanceSeconds(2);
  EXPECT_EQ(host.messages().size(), 1u);
}

TEST(SessionKeysTest, KeyboardViewEventsAndVisibility) {
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  // These are the keyboard view's direction codes, numbered differently from those of
  // sendArrowKeyCode: 2 right, 3 left, 4 up, 5 down. 6 sends nothing, which leaves four messages
  // for five calls.
  for (int direction : {2, 3, 4, 5, 6}) keys.arrowKeyPressedWithDirection(direction);
  keys.deleteKeyPressed();
  keys.textInserted("ok");
  EXPECT_EQ(host.messages(),
            (Messages{key(true, 0xFF53), key(true, 0xFF51), key(true, 0xFF52), key(true, 0xFF54), key(true, 0xFF08),
                      key(true, 'o'), key(false, 'o'), key(true, 'k'), key(false, 'k')}));
  keys.toggleKeyboard();
  EXPECT_TRUE(host.keyboardUp);
  // Showing a keyboard that is already up leaves it up, unlike a toggle; hiding one that is down
  // works the same way.
  keys.showKeyboard();
  EXPECT_TRUE(host.keyboardUp);
  keys.toggleKeyboard();
  EXPECT_FALSE(host.keyboardUp);
  keys.hideKeyboard();
  EXPECT_FALSE(host.keyboardUp);
  EXPECT_EQ(host.scrollFixes, 4);
}
