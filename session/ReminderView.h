#pragma once
// The overlay that tells an inactive user that the session is about to end: a dimmed view over
// the whole session view with a centred two-line message. Hidden until the reminder starts.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace tandor {

class ReminderView : public platform::View {
 public:
  explicit ReminderView(platform::Rect frame);
  const platform::Label& label() const { return *label_; }

 private:
  std::shared_ptr<platform::Label> label_;
};

}  // namespace tandor
