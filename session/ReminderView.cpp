/*
 * Builds the inactivity overlay, hidden and taking no touches itself. Only the size of the given
 * frame is used: the view starts at its parent's origin. The label's flexible width and height let
 * it follow later frame changes.
 */
#include "session/ReminderView.h"

#include "platform/foundation/Bundle.h"

namespace tandor {

ReminderView::ReminderView(platform::Rect frame) : View(platform::Rect({0, 0}, frame.size)) {
  setBackgroundColor(platform::Color::black());
  setAlpha(0.5);
  setUserInteractionEnabled(false);
  setHidden(true);
  label_ = std::make_shared<platform::Label>(bounds());
  label_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  label_->setBackgroundColor(platform::Color::white());
  label_->setTextAlignment(platform::TextAlignment::Center);
  label_->setNumberOfLines(2);
  label_->setText(platform::localized(
      "Please touch anywhere to continue browsing.\n Otherwise, your session will be terminated for no activity."));
  addSubview(label_);
}

}  // namespace tandor
