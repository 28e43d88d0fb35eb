/*
 * Builds the browser's two bars, their buttons, the address field, message strips and session
 * controls, and connects the buttons to browser commands. make lays everything out for a given
 * width and height and returns the filled struct; wire and install then work on those shared
 * views, so make has to come first. Edge distances are fixed numbers, and the autoresizing masks
 * keep them when the parent view changes size. Controls that depend on a state, such as stop or
 * the full-screen buttons, start hidden.
 */
#include "browser/BrowserChrome.h"

#include <algorithm>

#include "browser/commands/BrowserCommandController.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"

namespace tandor {

using platform::Rect;

namespace {

constexpr double kBarHeight = platform::NavigationBar::kHeight;
// The side of a square bar button; the frames in make step by 35 or 40 points, which leaves gaps
// of 5 or 10.
constexpr double kButtonSize = 30;
constexpr double kMessageHeight = 44;

// The bars' buttons show a symbol as their title (in the tint colour, faded while disabled).
std::shared_ptr<platform::Button> button(Rect frame, unsigned mask, const char* symbol) {
  auto b = std::make_shared<platform::Button>(platform::ButtonType::Custom, frame);
  b->setAutoresizingMask(mask);
  b->setTitle(symbol);
  b->setTitleFont(platform::Font::systemFontOfSize(20));
  return b;
}

// Builds a hidden strip and hands its label back through the reference parameter. Strip and label
// are each hidden, so both must be unhidden before a message can be seen.
std::shared_ptr<platform::View> messageStrip(Rect frame, std::shared_ptr<platform::Label>& label) {
  auto strip = std::make_shared<platform::View>(frame);
  strip->setBackgroundColor(platform::Color::gray(0, 0.8f));
  strip->setHidden(true);
  strip->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  // The label is inset by 10 on the left and right; its flexible width keeps those insets as the
  // strip stretches.
  label = std::make_shared<platform::Label>(Rect(10, 0, frame.width() - 20, frame.height()));
  // Zero means no line limit, so a long message wraps, though the label's height stays that of the
  // strip.
  label->setNumberOfLines(0);
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  label->setHidden(true);
  strip->addSubview(label);
  return strip;
}

}  // namespace

// Frames are computed once from the width and height given here. Later size changes are followed
// only through the masks, so a right-hand button needs both an offset from width and a flexible
// left margin: the settings button made at x 280 for a width of 320 moves to 440 when the view
// grows to 480.
BrowserChrome BrowserChrome::make(double width, double height) {
  using namespace platform;
  const unsigned right = AutoresizingFlexibleLeftMargin;
  const unsigned bottomLeft = AutoresizingFlexibleTopMargin;
  // Both flexible margins together pin a view to the bottom right corner.
  const unsigned bottomRight = AutoresizingFlexibleTopMargin | AutoresizingFlexibleLeftMargin;
  double barY = height - kBarHeight;
  // Centres a button vertically in a bar; adding barY gives the same position in the bottom bar.
  double buttonY = (kBarHeight - kButtonSize) / 2;
  BrowserChrome c;
  c.navigationBar = std::make_shared<NavigationBar>(Rect(0, 0, width, kBarHeight));
  c.navigationBar->setAutoresizingMask(AutoresizingFlexibleWidth);
  c.navigationBar2 = std::make_shared<NavigationBar>(Rect(0, barY, width, kBarHeight));
  c.navigationBar2->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  // Top bar: Back, Forward, the address field (its title below it on the tablet), stop/refresh.
  c.activeWebViewBackButton = button(Rect(5, buttonY, kButtonSize, kButtonSize), AutoresizingNone, "←");
  c.activeWebViewForwardButton = button(Rect(40, buttonY, kButtonSize, kButtonSize), AutoresizingNone, "→");
  // The field runs from 80 to width - 120, ending 5 before the refresh button. At a width of 320
  // it is 120 wide and ends at 200, with refresh at 205.
  c.urlTextField = std::make_shared<TextField>(Rect(80, 7, width - 200, 30));
  c.urlTextField->setAutoresizingMask(AutoresizingFlexibleWidth);
  c.urlTextField->setBorderStyle(TextBorderStyle::RoundedRect);
  // The title sits in the bottom bar between the tab buttons and the download button, and lets
  // touches through to them.
  c.activeWebViewTitle = std::make_shared<Label>(Rect(110, barY + 7, std::max(0.0, width - 295), 30));
  // The label begins 5 after the address toggle and ends 5 before the download button: at a width
  // of 320 it spans 110 to 135. Below 295 its width is held at zero rather than going negative.
  c.activeWebViewTitle->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  c.activeWebViewTitle->setUserInteractionEnabled(false);
  c.refreshButton = button(Rect(width - 115, buttonY, kButtonSize, kButtonSize), right, "↻");
  // Stop shares the refresh button's frame, so one of the two must be hidden whenever the other
  // shows; refresh is the one visible at first.
  c.stopButton = button(Rect(width - 115, buttonY, kButtonSize, kButtonSize), right, "✕");
  c.stopButton->setHidden(true);
  c.bookmarkButton = button(Rect(width - 80, buttonY, kButtonSize, kButtonSize), right, "★");
  c.settingsButton = button(Rect(width - 40, buttonY, kButtonSize, kButtonSize), right, "⚙");
  // Bottom bar: the tab, session and screen buttons.
  double bottomY = barY + buttonY;
  c.plusButton = button(Rect(5, bottomY, kButtonSize, kButtonSize), bottomLeft, "+");
  c.webPagesButton = button(Rect(40, bottomY, kButtonSize, kButtonSize), bottomLeft, "❐");
  c.urlToggleButton = button(Rect(75, bottomY, kButtonSize, kButtonSize), bottomLeft, "⇕");
  c.downloadButton = button(Rect(width - 180, bottomY, kButtonSize, kButtonSize), bottomRight, "⬇");
  c.keyboardButton = button(Rect(width - 145, bottomY, kButtonSize, kButtonSize), bottomRight, "⌨");
  // The session's buttons: the web-mode button takes the bolt's place (only one of them shows),
  // the mode control sits just above the bar's right end, beside its toggle.
  c.webModeButton = button(Rect(width - 40, bottomY, kButtonSize, kButtonSize), bottomRight, "◧");
  c.mouseModeButton = std::make_shared<SegmentedControl>(
      std::vector<std::string>{"☝", "➚", "✥"},
      Rect(width - 3 * kButtonSize - 5, barY - kButtonSize - 4, 3 * kButtonSize, kButtonSize));
  // Three segments of 30 make the control 90 wide, ending 5 from the right edge and 4 above the
  // bottom bar. The mask keeps it there on resize.
  c.mouseModeButton->setAutoresizingMask(bottomRight);
  // Segment 0 must agree with the toggle's first picture, set below.
  c.mouseModeButton->setSelectedSegmentIndex(0);
  // The mode toggle shows the picture of the session's mouse mode, touch at first.
  c.mouseModeToggleButton = button(Rect(width - 110, bottomY, kButtonSize, kButtonSize), bottomRight, "");
  c.mouseModeToggleButton->setImage(platform::Image::named("finger.png"));
  c.fullScreenButton = button(Rect(width - 75, bottomY, kButtonSize, kButtonSize), bottomRight, "⤢");
  c.flashButton = button(Rect(width - 40, bottomY, kButtonSize, kButtonSize), bottomRight, "⚡");
  // Full-screen controls, placed by the layout pass.
  c.downsizeButton = button(Rect(0, 0, 25, 25), AutoresizingNone, "⤡");
  c.fullScreenBackButton = button(Rect(0, 0, 25, 25), AutoresizingNone, "←");
  c.iPhoneKeyboardButton = button(Rect(0, 0, 25, 25), AutoresizingNone, "⌨");
  // The loop goes through pointers to the struct's own fields. The three stay hidden because their
  // frames all still lie at the origin.
  for (auto* b : {&c.downsizeButton, &c.fullScreenBackButton, &c.iPhoneKeyboardButton}) (*b)->setHidden(true);
  c.searchaccessory = std::make_shared<View>(Rect(0, 0, width, kBarHeight));
  // The 60-point strip ends one bar height above the bottom bar's top edge.
  c.gamingKeyboard = std::make_shared<View>(Rect(0, height - 2 * kBarHeight - 60, width, 60));
  c.gamingKeyboard->setHidden(true);
  // The session controls are made from the gaming keyboard view, so that view must already exist
  // here.
  c.sessionControls = SessionControlViews::make(width, *c.gamingKeyboard);
  c.messageView = messageStrip(Rect(0, kBarHeight, width, kMessageHeight), c.messageLabel);
  c.messageBottomView = messageStrip(Rect(0, barY - kMessageHeight, width, kMessageHeight), c.messageBottomLabel);
  // Replaces the mask set by messageStrip: without the flexible top margin this strip would keep
  // its distance from the top and drift away from the bottom bar on resize.
  c.messageBottomView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  bool pad = Device::isPad();
  // On the tablet the spinner has a fixed place; elsewhere it lies inside the left end of the
  // address field, at 83, 15 given the field's origin of 80, 7. It gets no mask here.
  Rect indicator = pad ? Rect(480, 18, 16, 16)
                       : Rect(c.urlTextField->frame().minX() + 3, c.urlTextField->frame().minY() + 8, 20, 20);
  c.activityIndicator = std::make_shared<ActivityIndicatorView>(indicator);
  return c;
}

// Lists each control with the event that triggers it and the command it sends. It hands over the
// buttons made by make, so it must run on a filled struct.
void BrowserChrome::wire(BrowserCommandController& commands) const {
  using namespace platform;
  using Command = BrowserCommand;
  constexpr unsigned tap = ControlEventTouchUpInside;
  // A press can end outside the button or be cancelled by the system; both endings are reported,
  // so that a Back press begun with BackHold has an end even when no tap follows. The full-screen
  // Back button sends only the tap.
  constexpr unsigned releasedElsewhere = ControlEventTouchUpOutside | ControlEventTouchCancel;
  commands.wire({
      // Back steps back on a tap; held for a second it lists the tab's history instead.
      {activeWebViewBackButton, ControlEventTouchDown, Command::BackHold},
      {activeWebViewBackButton, tap, Command::Back},
      {activeWebViewBackButton, releasedElsewhere, Command::BackReleasedElsewhere},
      {fullScreenBackButton, tap, Command::Back},
      {activeWebViewForwardButton, tap, Command::Forward},
      {refreshButton, tap, Command::Reload},
      {stopButton, tap, Command::Stop},
      {bookmarkButton, tap, Command::Bookmarks},
      {settingsButton, tap, Command::Settings},
      {plusButton, tap, Command::NewTab},
      {webPagesButton, tap, Command::WebPages},
      {urlToggleButton, tap, Command::AddressToggle},
      {fullScreenButton, tap, Command::FullScreen},
      {downsizeButton, tap, Command::NormalScreen},
      {downloadButton, tap, Command::Downloads},
      {flashButton, tap, Command::StartSession},
      {webModeButton, tap, Command::StopSession},
      {keyboardButton, tap, Command::SessionKeyboard},
      {iPhoneKeyboardButton, tap, Command::SessionKeyboard},
      {mouseModeToggleButton, tap, Command::MouseModeToggle},
      {mouseModeButton, ControlEventValueChanged, Command::MouseMode},
  });
  // Back has two buttons, one in the bar and one for full screen, and both are bound to the
  // command; Forward has just one.
  commands.bind(Command::Back, {activeWebViewBackButton, fullScreenBackButton});
  commands.bind(Command::Forward, {activeWebViewForwardButton});
}

// Adds the views in list order, and later subviews are drawn above earlier ones. The bars
// therefore come first, or they would cover their buttons, and the message strips come last. The
// full-screen buttons, search accessory, gaming keyboard and session controls are not added here.
void BrowserChrome::install(platform::View& view) const {
  for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{navigationBar,
                                                                              navigationBar2,
                                                                              activeWebViewBackButton,
                                                                              activeWebViewForwardButton,
                                                                              urlTextField,
                                                                              activeWebViewTitle,
                                                                              refreshButton,
                                                                              stopButton,
                                                                              bookmarkButton,
                                                                              settingsButton,
                                                                              plusButton,
                                                                              webPagesButton,
                                                                              urlToggleButton,
                                                                              downloadButton,
                                                                              keyboardButton,
                                                                              webModeButton,
                                                                              mouseModeButton,
                                                                              mouseModeToggleButton,
                                                                              fullScreenButton,
                                                                              flashButton,
                                                                              activityIndicator,
                                                                              messageView,
                                                                              messageBottomView}) {
    view.addSubview(v);
  }
}

}  // namespace tandor
