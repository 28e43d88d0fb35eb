/*
 * Creates the buttons and the capture field for a remote session and lays out those with a fixed
 * place. One factory fills the whole struct: key bar, hidden field, game keys, then the game and
 * app buttons. Game keys are also added to the caller's view, while the other buttons are left for
 * the caller to place. Keys are told apart by title, or by tag for the arrows.
 */
#include "browser/SessionControlViews.h"

namespace tandor {

using platform::Rect;

namespace {

constexpr double kKeyBarHeight = 40;
constexpr double kKeySize = 44;

// Tag 0 marks a key known by its title; arrows use 1 to 4.
std::shared_ptr<platform::Button> key(Rect frame, const std::string& title, int tag = 0) {
  auto b = std::make_shared<platform::Button>(platform::ButtonType::RoundedRect, frame);
  b->setTitle(title);
  b->setTag(tag);
  return b;
}

}  // namespace

SessionControlViews SessionControlViews::make(double width, platform::View& gamingKeyboard) {
  SessionControlViews v;
  v.accessory = std::make_shared<platform::View>(Rect(0, 0, width, kKeyBarHeight));
  v.accessory->setBackgroundColor(platform::Color::gray(0.3f, 0.9f));
  struct Item {
    const char* title;
    int tag;
  };
  const Item items[] = {{kKeyBarTab, 0},  {kKeyBarSpace, 0}, {kKeyBarEsc, 0}, {kKeyBarDel, 0},
                        {"←", 1},         {"↑", 2},          {"↓", 3},        {"→", 4},
                        {kKeyBarCtrl, 0}, {kKeyBarAlt, 0},   {kKeyBarFn, 0},  {kKeyBarDone, 0}};
  // The twelve items share the width evenly: at 768 points each gets 64, with a button 62 wide and
  // a gap of 2.
  const double itemWidth = width / std::size(items);
  double x = 0;
  for (const auto& item : items) {
    v.keyBarItems.push_back(key(Rect(x, 2, itemWidth - 2, kKeyBarHeight - 4), item.title, item.tag));
    v.accessory->addSubview(v.keyBarItems.back());
    x += itemWidth;
  }

  // Off screen: it only holds the keyboard and its one-blank sentinel.
  v.keyboardHiddenTextView = std::make_shared<SessionCaptureField>(Rect(-1000, -1000, 10, 10));

  // The game keyboard: W A S D on the left, the arrows and Space (named by title) on the right.
  double y = (gamingKeyboard.bounds().height() - kKeySize) / 2;
  x = 5;
  for (const char* letter : {"w", "a", "s", "d"}) {
    v.gameNormalKeys.push_back(key(Rect(x, y, kKeySize, kKeySize), letter));
    x += kKeySize + 4;
  }
  // Starts the right group 270 points from the edge: four arrows at 48 each take 192, and the
  // wider space key's 74 then ends 4 points short of the edge.
  x = gamingKeyboard.bounds().width() - 5 * (kKeySize + 4) - 30;
  for (int tag = 1; tag <= 4; ++tag) {
    // The tag picks the character, so 1 to 4 mean left, up, down and right, as in the key bar.
    v.gameSpecialKeys.push_back(key(Rect(x, y, kKeySize, kKeySize), std::string(1, "<^v>"[tag - 1]), tag));
    x += kKeySize + 4;
  }
  v.gameSpecialKeys.push_back(key(Rect(x, y, kKeySize + 30, kKeySize), " space "));
  for (const auto& keys : {&v.gameNormalKeys, &v.gameSpecialKeys}) {
    for (const auto& k : *keys) gamingKeyboard.addSubview(k);
  }

  // The game and app variant's buttons; the browser shows or hides them together.
  for (auto* b : {&v.gameHomeButton, &v.gameRefreshButton, &v.appBackButton, &v.appKeyboardButton,
                  &v.appMouseModeButton, &v.gameShareButton, &v.gameSpecialKeyboardButton}) {
    *b = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(0, 0, 30, 30));
  }
  return v;
}

std::vector<platform::Button*> SessionControlViews::gameAndAppButtons(platform::Button& keyboardButton,
                                                                      platform::Button& mouseModeToggleButton) const {
  // Plain pointers: they hold only while this struct's buttons and the two passed in live, and
  // this struct's are null before make has filled it.
  return {gameHomeButton.get(),    gameRefreshButton.get(),         appBackButton.get(),
          appKeyboardButton.get(), appMouseModeButton.get(),        &keyboardButton,
          gameShareButton.get(),   gameSpecialKeyboardButton.get(), &mouseModeToggleButton};
}

}  // namespace tandor
